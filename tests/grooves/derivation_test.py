#!/usr/bin/python3
"""The style tables' derivation: a tiny data set of known grooves gives the tables it should, and the
Groove MIDI Dataset, where it is at hand, gives the committed tables byte for byte.

usage: derivation_test.py PROJECT_ROOT GMD_FOLDER   (exit 77: the data set is not there; the rest passed)"""
import os
import re
import resource
import subprocess
import sys
import tempfile
import unittest

import mido
import numpy as np

ROOT = sys.argv[1]
DATA = sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "scripts", "grooves"))
import derive_tables  # noqa: E402
import gmd  # noqa: E402

TPQ = 480
DERIVE = os.path.join(ROOT, "scripts", "grooves", "derive_tables.py")


def derive(folder, target, **kwargs):
    """The derivation run on the data set in folder, writing target: the finished process, its output as text."""
    return subprocess.run([sys.executable, DERIVE, folder, target], capture_output=True, text=True, **kwargs)


def write_events(path, events, bpm, channel=9):
    """A type-0 file of the strikes (tick, key, velocity), each 10 ticks long, at one tempo, on channel (mido's
    count from 0: 9 is the drums' channel 10)."""
    messages = sorted([(t, 1, k, v) for t, k, v in events] + [(t + 10, 0, k, 0) for t, k, _ in events])
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(bpm), time=0))
    last = 0
    for tick, on, key, vel in messages:
        track.append(mido.Message("note_on" if on else "note_off", channel=channel, note=key, velocity=vel,
                                  time=tick - last))
        last = tick
    f = mido.MidiFile(type=0, ticks_per_beat=TPQ)
    f.tracks.append(track)
    f.save(path)


def write_groove(path, bars, bpm=120, late_ticks=0, swing=None, beats_late=0, channel=9, velocity=None):
    """A type-0 file of bars measures of one rock beat: kick on 1 and 3, snare on 2 and 4, hi-hat on the
    eighths, each strike late_ticks late; with swing, the off-beat eighths at that share of the beat;
    beats_late quarter notes of silence first; on channel; every strike at velocity where it is given."""
    events = []
    for bar in range(bars):
        for eighth in range(8):
            beat = bar * 4 + beats_late + eighth // 2
            frac = 0.0 if eighth % 2 == 0 else (swing if swing else 0.5)
            tick = int(round((beat + frac) * TPQ)) + late_ticks
            events.append((tick, 42, 80 if eighth % 2 == 0 else 60))
            if eighth in (0, 4):
                events.append((tick, 36, 100))
            if eighth in (2, 6):
                events.append((tick, 38, 110))
    if velocity is not None:
        events = [(t, k, velocity) for t, k, _ in events]
    write_events(path, events, bpm, channel)


def write_fill(path, bpm=120):
    """A fill passage: two beats of the rock beat, then tom 1 on every sixteenth of beats 3 and 4, rising from
    velocity 60 to 109 over the hi-hat's silence, and the crash and the kick on the next downbeat."""
    events = []
    for eighth in range(4):
        tick = eighth * TPQ // 2
        events.append((tick, 42, 80))
        if eighth == 0:
            events.append((tick, 36, 100))
        if eighth == 2:
            events.append((tick, 38, 110))
    for k in range(8):
        events.append((2 * TPQ + k * TPQ // 4, 48, 60 + 7 * k))
    events += [(4 * TPQ, 49, 120), (4 * TPQ, 36, 110)]
    write_events(path, events, bpm)


def tiny_data_set(folder, files, fills=()):
    """info.csv and the files: (name, style, split, writer arguments); and fill passages: (name, style, split)."""
    rows = ["drummer,session,id,style,bpm,beat_type,time_signature,midi_filename,audio_filename,duration,split"]
    for name, style, split, kwargs in files:
        write_groove(os.path.join(folder, name), **kwargs)
        rows.append(f"drummer1,s,{name},{style},120,beat,4-4,{name},,60,{split}")
    for name, style, split in fills:
        write_fill(os.path.join(folder, name))
        rows.append(f"drummer1,s,{name},{style},120,fill,4-4,{name},,2,{split}")
    with open(os.path.join(folder, "info.csv"), "w") as f:
        f.write("\n".join(rows) + "\n")


def table_of(text, name):
    """The generated source's text for one style, from its families to its table."""
    start = text.index(f"k_{name}_families[]")
    return text[start:]


class TinyDataSet(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        tiny_data_set(cls.dir.name, [
            ("a.mid", "rock", "train", {"bars": 100}),
            # The same beat a beat late, and 5 ms behind the click: read from its own downbeat.
            ("b.mid", "rock", "train", {"bars": 40, "beats_late": 1, "late_ticks": 5}),
            ("c.mid", "jazz", "train", {"bars": 100, "swing": 0.66}),
            ("d.mid", "rock", "validation", {"bars": 200, "late_ticks": 100}),
            # Not drums: the beat on channel 1.
            ("e.mid", "funk", "train", {"bars": 100, "channel": 0}),
        ], fills=[(f"f{k}.mid", "rock", "train") for k in range(30)] + [("g.mid", "rock", "validation")])
        out = os.path.join(cls.dir.name, "tables.cpp")
        with open(out, "w") as f:
            f.write("// the tables before\n")
        os.chmod(out, 0o640)
        cls.before = set(os.listdir(cls.dir.name))
        cls.derivation = derive(cls.dir.name, out, check=True)
        cls.mode = os.stat(out).st_mode & 0o7777
        with open(out) as f:
            cls.text = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_only_styles_with_enough_measures_of_the_train_split_are_made(self):
        self.assertIn('{"rock", 50.0000f,', self.text)
        self.assertIn('{"jazz", 66.0000f,', self.text)  # its swing, as played
        self.assertNotIn('"funk"', self.text)

    def test_notes_off_the_drums_channel_are_not_learned_and_are_said_to_be_left_out(self):
        self.assertNotIn("k_funk", self.text)
        self.assertIn("e.mid: 1200 notes on channel 1 left out: the drums are on channel 10\n", self.derivation.stderr)
        self.assertEqual(self.derivation.stderr.count("left out: the drums"), 1)

    def test_the_tables_replace_the_file_whole_keeping_its_permissions_and_leaving_no_temporary(self):
        self.assertTrue(self.text.startswith("// The style tables"))
        self.assertEqual(self.mode, 0o640)
        self.assertEqual(set(os.listdir(self.dir.name)), self.before)

    def test_every_family_strikes_where_the_beat_does_and_nowhere_else(self):
        rock = table_of(self.text, "rock")
        rock = rock[:rock.index("_fills[]")]  # the groove families, not the fills'
        families = re.findall(r"\{(\d\.\d+)f,\n     \{\{\n((?:         \{[^}]*\},\n){9})", rock)
        self.assertTrue(families)
        kick = [255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0]
        snare = [0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0]
        hat = [255 if s % 2 == 0 else 0 for s in range(16)]
        for weight, rows in families:
            chances = [[int(v) for v in row.strip().strip("{},").split(", ")] for row in rows.strip().split("\n")]
            # Smoothed as the mixture's estimate is: within a few 255ths of the beat.
            for got, want in ((chances[0], kick), (chances[1], snare), (chances[3], hat)):
                for g, w in zip(got, want):
                    self.assertLessEqual(abs(g - w), 3, (got, want))
            for part in (2, 4, 5, 6, 7, 8):
                self.assertLessEqual(max(chances[part]), 3)

    def test_velocities_timing_and_backbone_are_the_beats(self):
        rock = table_of(self.text, "rock")
        velocity_rows = re.findall(r"     \}\},\n     \{\{\n((?:         \{[^}]*\},\n){9})", rock)
        kick_velocity = [int(v) for v in velocity_rows[0].split("\n")[0].strip().strip("{},").split(", ")]
        self.assertEqual(kick_velocity[0], 100)
        self.assertEqual(kick_velocity[8], 100)
        # Timing in tenths of a millisecond: file b's 40 measures lie 5 ticks (5.2 ms) late, a's 100 on the
        # grid: 1.5 ms late on average, 2.3 ms apart.
        self.assertRegex(rock, r"k_rock_families, 2,\n     \{\{\n         \{15, 0, 0, 0, 0, 0, 0, 0, 15, ")
        self.assertRegex(rock, r"     \}\},\n     \{\{\n         \{23, 100, 100, ")
        self.assertNotIn("nan", self.text)
        # The kick on 1, the snare on 2 and 4, the hat on the quarters.
        self.assertIn("{0x0001, 0x1010, 0x1111, 0x0000, 0x0000, 0x0000}", rock)


    def test_the_rules_a_drummer_keeps_are_the_beats(self):
        rock = self.text[self.text.index('{"rock", 50'):]
        # The quietest strike of each part as played (the kick at 100, the snare's accents at 110, the hat's
        # off-beats at 60; no downbeat crash, so no floor of a landing above 1); the tempo it was played at.
        self.assertIn("&k_rock_fill_tables,\n     {100, 110, 1, 60, 1, 1, 1, 1, 1}, 1,", rock)
        # Density 1 plays the drums' places struck in every measure, the kick on 1 and 3 and the snare on 2
        # and 4; every measure as busy as the last: no drift.
        self.assertIn("     {0x0101, 0x1010, 0x0000, 0x0000, 0x0000, 0x0000},\n     120, 120, 120,\n"
                      "     0.0000f, 0.0000f,\n", rock)
        # Both performances play at the same velocities: no level of their own.
        # The hat's off-beats, softer than its beats at every place, repeat their dynamics measure after measure;
        # with no level wandering from measure to measure, each strike scatters on its own (no slow drift).
        repeats = ["0.0000f"] * 9
        repeats[3] = "0.9500f"
        self.assertIn("     0.0000f, 0.0000f,\n     {" + ", ".join(["0.0000f"] * 9) + "},\n     {" +
                      ", ".join(repeats) + "},\n     {" + ", ".join(["0.0000f"] * 9) + "},\n     0.0000f, 0.0000f, 0.0000f,\n"
                      "     0.0000f, 0.0000f},", rock)
        # Its groove files end in no fill and hold no crash: no crash after a fill, nor on another downbeat,
        # no fill in the course of a groove, no open hi-hat to hold its places, and no crash to lie about a kick.
        self.assertIn("1,\n     0.0000f, 0.0000f,\n", rock)
        # Every family keeps time on the hi-hat (part 3) alone.
        families = table_of(self.text, "rock")
        keepers = re.findall(r"\n     (-?\d+), (true|false)\},", families[:families.index("k_jazz_families")])
        self.assertEqual(keepers, [("3", "false")] * 2)

    def test_a_style_with_enough_fills_learns_its_own_and_the_others_play_them_pooled(self):
        self.assertIn("// rock: 30 fill passages.", self.text)
        self.assertIn("// every style: 30 fill passages.", self.text)
        self.assertIn("&k_pooled_fill_tables,", self.text[self.text.index('{"jazz"'):])
        self.assertIn("&k_rock_fill_tables,", self.text[self.text.index('{"rock"'):])
        self.assertIn("constexpr fill_tables k_rock_fill_tables = {\n    k_rock_fills, 1,", self.text)

    def test_fills_strike_where_the_passages_do_and_their_velocities_build(self):
        fills = self.text[self.text.index("k_rock_fills[]"):]
        rows = re.findall(r"         \{([^}]*)\},", fills)
        chances, velocities = [[int(v) for v in r.split(", ")] for r in rows[:9]], \
            [[int(v) for v in r.split(", ")] for r in rows[9:18]]
        tom1, hat = chances[6], chances[3]
        self.assertTrue(all(c >= 250 for c in tom1[8:]) and all(c <= 5 for c in tom1[:8]), tom1)
        self.assertTrue(all(c <= 5 for c in hat[8:]) and all(c >= 250 for c in hat[0:8:2]), hat)
        # The downbeat it leads into is not a part of the fill.
        self.assertLessEqual(chances[0][4], 5)
        # Rising from 60 to 109 as played, each sixteenth's drawn a little toward the tom's mean (84.5).
        rise = velocities[6][8:]
        self.assertEqual(rise, sorted(set(rise)))
        self.assertTrue(60 <= rise[0] < 70 and 100 < rise[-1] <= 109, rise)
        # Every passage strikes from its first sixteenth, and its first tom is on the 9th: sixteen and eight
        # sixteenths long at every percentile; and the fills' strikes lie on the grid, where the grooves'
        # kick of file b lies 5 ticks late.
        rock = self.text[self.text.index("k_rock_fill_tables = {"):]
        spans = "    {" + ", ".join(["16.0000f"] * 21) + "},\n"
        lengths = "    {" + ", ".join(["8.0000f"] * 21) + "},\n"
        self.assertIn(spans + lengths, rock)
        fill_offsets = re.findall(r"         \{([^}]*)\},", rock[rock.index(lengths):])
        self.assertEqual(fill_offsets[6].split(", ")[8:], ["0"] * 8)
        self.assertRegex(rock, r"k_rock_families, 2,\n     \{\{\n         \{15, ")


def write_groove_with_fills(path, bars, every):
    """The rock beat with the kick also on the last eighth, its every `every`-th measure ending in a fill: tom 1
    on each sixteenth of its last beat, where the hi-hat and the snare stop."""
    events = []
    for bar in range(bars):
        fill = (bar + 1) % every == 0
        for eighth in range(8):
            tick = (bar * 4) * TPQ + eighth * TPQ // 2
            if eighth in (0, 4, 7):
                events.append((tick, 36, 100))
            if fill and eighth >= 6:
                continue
            events.append((tick, 42, 80))
            if eighth in (2, 6):
                events.append((tick, 38, 110))
        if fill:
            events += [((bar * 4 + 3) * TPQ + k * TPQ // 4, 48, 90) for k in range(4)]
    write_events(path, events, 120)


class FillsInsideGrooves(unittest.TestCase):
    """The spans and the busyness of a style's fills inside its grooves, from its beat performances."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        tiny_data_set(cls.dir.name, [("j.mid", "jazz", "train", {"bars": 100})],
                      fills=[(f"f{k}.mid", "rock", "train") for k in range(30)])
        # 120 measures, a fill ending every 4th: 29 of them inside the groove (the last measure ends the
        # performance, not a groove).
        write_groove_with_fills(os.path.join(cls.dir.name, "r.mid"), 120, 4)
        with open(os.path.join(cls.dir.name, "info.csv"), "a") as f:
            f.write("drummer1,s,r,rock,120,beat,4-4,r.mid,,240,train\n")
        out = os.path.join(cls.dir.name, "tables.cpp")
        derive(cls.dir.name, out, check=True)
        with open(out) as f:
            cls.text = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def fill_tables(self, name):
        text = self.text[self.text.index(f"k_{name}_fill_tables = {{"):]
        return text[:text.index("};")]

    def test_a_fill_inside_a_groove_takes_the_measure_from_where_it_leaves_the_groove(self):
        self.assertIn("// rock's fills inside its grooves: 29 of them, from 1 performances.", self.text)
        rock = self.fill_tables("rock")
        # From the last beat's first sixteenth at every percentile, its toms from there too; beside them the
        # passages', which strike from their first sixteenth and bring their toms in on the 9th.
        self.assertIn("    k_rock_fills, 1,\n    {" + ", ".join(["16.0000f"] * 21) + "},\n    {" +
                      ", ".join(["8.0000f"] * 21) + "},\n", rock)
        self.assertTrue(rock.endswith("\n     {" + ", ".join(["4.0000f"] * 21) + "},\n     {" +
                                      ", ".join(["4.0000f"] * 21) + "}"), rock)

    def test_a_fill_inside_a_groove_is_as_busy_as_the_performances(self):
        # No fill strikes the snare, and the toms strike every sixteenth from the first.
        self.assertIn("     0.0000f, 1.0000f,\n     {4.0000f", self.fill_tables("rock"))

    def test_a_style_whose_grooves_hold_too_few_fills_plays_every_styles(self):
        self.assertNotIn("jazz's fills inside", self.text)
        self.assertIn("&k_pooled_fill_tables,", self.text[self.text.index('{"jazz"'):])
        self.assertIn("// every style's fills inside its grooves: 29 of them, from 2 performances.", self.text)


def midi_bytes(bars=100):
    """The bytes of a file of the rock beat that derives a table."""
    with tempfile.TemporaryDirectory() as d:
        write_groove(os.path.join(d, "x.mid"), bars)
        with open(os.path.join(d, "x.mid"), "rb") as f:
            return f.read()


def with_division(data, division):
    """A MIDI file's bytes with its header's division (ticks per beat) replaced."""
    return data[:12] + division.to_bytes(2, "big") + data[14:]


HEADER = "drummer,session,id,style,bpm,beat_type,time_signature,midi_filename,audio_filename,duration,split\n"
ROW = "drummer1,s,a,rock,120,beat,4-4,a.mid,,60,train\n"
OLD_TABLES = b"// the committed tables\nconstexpr int kept = 1;\n"


class MeasureDrift(unittest.TestCase):
    """A level that wanders from measure to measure under each strike's own scatter, made with known figures,
    is read back from its measures' means; one that does not wander leaves no slow drift."""

    def made(self, rho_m, share, n=4, measures=400, performances=12, seed=3):
        rng = np.random.default_rng(seed)
        means, seqs = [], []
        for _ in range(performances):
            z, seq, per = rng.normal(), [], []
            for _ in range(measures):
                z = rho_m * z + np.sqrt(1 - rho_m ** 2) * rng.normal()
                strikes = np.sqrt(share) * z + np.sqrt(1 - share) * rng.normal(size=n)
                seq += list(strikes)
                per.append(float(strikes.mean()))
            level = float(np.mean(seq))
            means.append([m - level for m in per])
            seqs.append(seq)
        return means, seqs

    def test_a_wandering_level_is_read_back_per_measure_and_per_strike(self):
        for rho_m, share in ((0.95, 0.3), (0.9, 0.5), (0.98, 0.15)):
            with self.subTest(rho_m=rho_m, share=share):
                means, seqs = self.made(rho_m, share)
                rho, got = derive_tables.measure_drift(means, seqs)
                self.assertAlmostEqual(rho ** 4, rho_m, delta=0.03)
                self.assertAlmostEqual(got, share, delta=0.06)

    def test_a_level_that_does_not_wander_leaves_each_strike_its_own_scatter(self):
        means, seqs = self.made(0.0, 0.0)
        self.assertEqual(derive_tables.measure_drift(means, seqs), (0.0, 0.0))


class BadData(unittest.TestCase):
    """Data no table can be made from is refused with a message that names the file and what is wrong,
    and the tables already there stay as they were."""

    # (what, info.csv or None, a.mid's bytes or None, writer arguments for a.mid, the message's words)
    CASES = [
        ("an empty info.csv", "", None, None,
         r"/info\.csv lacks the columns drummer, style, beat_type, time_signature, midi_filename, split: "
         r"it is not the Groove MIDI Dataset's list of performances; no tables were written"),
        ("no info.csv", None, None, None,
         r"/info\.csv cannot be read \(No such file or directory\): give the folder of the Groove MIDI Dataset"),
        ("an info.csv without its split column", HEADER.replace(",split", "") + ROW.rsplit(",", 1)[0] + "\n",
         None, {"bars": 100}, r"/info\.csv lacks the column split: "),
        ("an info.csv with a short line", HEADER + "drummer1,s,a,rock\n", None, None,
         r"/info\.csv line 2 has no field for beat_type, time_signature, midi_filename, split: each line gives"),
        ("an info.csv of its header alone", HEADER, None, None,
         r"no style has the 90 measures of 4/4 grooves it needs in the train split of .*; .*tables\.cpp was left "
         r"as it was"),
        ("one short file", HEADER + ROW, None, {"bars": 10},
         r"rock has too few measures to learn from; left out\n(.*\n)*.*: no style has the 90 measures"),
        ("a file of velocity-0 notes", HEADER + ROW, None, {"bars": 100, "velocity": 0}, r"no style has the 90"),
        ("a file of notes on channel 1", HEADER + ROW, None, {"bars": 100, "channel": 0},
         r"/a\.mid: 1200 notes on channel 1 left out: the drums are on channel 10\n(.*\n)*.*: no style has"),
        ("a file that is not MIDI", HEADER + ROW, b"drum grooves\n", None,
         r"/a\.mid is not a MIDI file that can be read \(MThd not found\. Probably not a MIDI file\); "
         r"no tables were written"),
        ("an empty file", HEADER + ROW, b"", None, r"/a\.mid ends before its MIDI data does: a cut-off or empty file"),
        ("a cut-off file", HEADER + ROW, midi_bytes()[:1000], None, r"/a\.mid ends before its MIDI data does"),
        ("a file of 0 ticks per beat", HEADER + ROW, with_division(midi_bytes(), 0), None,
         r"/a\.mid gives 0 ticks per beat in its header, where a MIDI file gives 1 or more"),
        ("a file in SMPTE time", HEADER + ROW, with_division(midi_bytes(), 0xE728), None,
         r"/a\.mid counts its time in SMPTE frames, not in beats"),
        ("a file info.csv names that is not there", HEADER + ROW, None, None,
         r"/a\.mid cannot be read \(No such file or directory\)"),
    ]

    def test_each_is_refused_with_its_message_and_the_tables_left_byte_for_byte(self):
        for what, info, data, groove, message in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as d:
                if info is not None:
                    with open(os.path.join(d, "info.csv"), "w") as f:
                        f.write(info)
                if data is not None:
                    with open(os.path.join(d, "a.mid"), "wb") as f:
                        f.write(data)
                if groove is not None:
                    write_groove(os.path.join(d, "a.mid"), **groove)
                target = os.path.join(d, "tables.cpp")
                with open(target, "wb") as f:
                    f.write(OLD_TABLES)
                before = sorted(os.listdir(d))
                run = derive(d, target)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertRegex(run.stderr, r"derive_tables: .*" + message)
                self.assertNotIn("Traceback", run.stderr)
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), OLD_TABLES)
                self.assertEqual(sorted(os.listdir(d)), before)

    def test_a_write_that_fails_part_way_leaves_the_tables_as_they_were_and_no_temporary(self):
        # The file size limit makes the write fail after 4 KiB, as a full disk does, here too where the
        # tests run as root (for whom a read-only folder is writable).
        with tempfile.TemporaryDirectory() as d:
            tiny_data_set(d, [("a.mid", "rock", "train", {"bars": 100})])
            target = os.path.join(d, "tables.cpp")
            with open(target, "wb") as f:
                f.write(OLD_TABLES)
            before = sorted(os.listdir(d))
            run = derive(d, target, env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"),
                         preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096)))
            self.assertEqual(run.returncode, 1, run.stderr)
            self.assertRegex(run.stderr, r"derive_tables: .*/tables\.cpp could not be written \(File too large\); "
                                         r"it was left as it was\n$")
            with open(target, "rb") as f:
                self.assertEqual(f.read(), OLD_TABLES)
            self.assertEqual(sorted(os.listdir(d)), before)


class CommittedTables(unittest.TestCase):
    def test_the_data_set_makes_the_committed_tables_again(self):
        if not os.path.exists(os.path.join(DATA, "info.csv")):
            self.skipTest(f"no data set at {DATA}")
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "tables.cpp")
            derive(DATA, out, check=True)
            with open(out) as f, open(os.path.join(ROOT, "src", "styles", "style_tables.cpp")) as g:
                self.assertEqual(f.read(), g.read(), "src/styles/style_tables.cpp is not what the data makes")


if __name__ == "__main__":
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        print(f"SKIPPED: the Groove MIDI Dataset is not at {DATA}; the committed tables were not made again.")
        sys.exit(77)
