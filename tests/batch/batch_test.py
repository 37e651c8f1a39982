#!/usr/bin/python3
"""drumdice batch end to end: a dozen mixed rows give each row's files byte for byte as its
single run does; a second run writes nothing; a bad row is refused before anything is written;
a batch stopped by SIGTERM and run again gives the files of one never stopped; the onsets agree
with the MIDI notes; three shards under GNU parallel give the serial batch's files; a row whose
track is silent though it strikes fails alone.
Arguments: the drumdice binary and a kit folder (the default kit); without a kit, one of short
decaying noise is made for the test (as under the sanitizers, whose builds make no default kit)."""
import csv
import glob
import io
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import mido

COLUMNS = ["name", "seed", "kit", "style", "tempo", "measures", "repetitions", "completes",
           "kick", "toms", "snare", "hihat", "form", "options"]

# name, seed, style, tempo, measures, repetitions, completes, kick, toms, snare, hihat, options
ROWS = [
    ("plain", 1, "", 120, 1, 1, 1, 60, 50, 50, "", ""),
    ("rock kit", 2, "rock", 110, 2, 1, 1, 50, 40, 50, 80, "--cymbals --midi --stems"),
    ("funk", 3, "funk", 100, 1, 1, 1, 60, 40, 75, 70, "--cymbals --format flac --midi"),
    ("wide", 4, "", 120, 1, 2, 1, 60, 50, 50, "", "--format wav24 --rate 48000 --midi"),
    ("odd", 5, "", 140, 2, 1, 1, 70, 40, 50, "", "--meter 7/8 --midi"),
    ("swung", 6, "", 100, 1, 1, 1, 60, 50, 50, 80, "--swing 60 --cymbals --ride --midi"),
    ("loop", 7, "", 120, 1, 1, 1, 60, 50, 50, "", "--loop --midi --stems"),
    ("jazz", 8, "jazz", 160, 2, 1, 1, 40, 20, 40, 90, "--cymbals --midi"),
    ("waltz", 9, "pop", 90, 2, 1, 1, 50, 30, 50, 60, "--meter 3/4 --cymbals --midi"),
    ("rest", 10, "", 120, 1, 1, 1, 0, 0, 0, "", "--midi"),
    ("shuffle loop", 11, "shuffle", 96, 1, 1, 1, 60, 30, 60, 70, "--cymbals --loop --format flac"),
    ("trés latin", 12, "latin", 105, 1, 1, 1, 60, 40, 60, 70, "--cymbals --midi --stems --format wav24 --rate 48000"),
]

failures = []
KIT = None


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def write_manifest(path, kit, rows):
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(COLUMNS)
        for (name, seed, style, tempo, measures, reps, completes, kick, toms, snare, hihat, options) in rows:
            w.writerow([name, seed, kit, style, tempo, measures, reps, completes, kick, toms, snare, hihat, "",
                        options])


def batch(drumdice, manifest, out, *extra, check_status=0):
    result = subprocess.run([drumdice, "batch", manifest, "--out", out, *extra], stdin=subprocess.DEVNULL,
                            capture_output=True, text=True)
    if check_status is not None:
        check(result.returncode == check_status,
              f"batch {' '.join(extra)} exited {result.returncode}, not {check_status}: {result.stderr}")
    return result


def single_run(drumdice, kit, row, folder):
    (name, seed, style, tempo, measures, reps, completes, kick, toms, snare, hihat, options) = row
    args = [drumdice, "--seed", str(seed), "--kit", kit] + (["--style", style] if style else []) + options.split()
    answers = f"{name}\n{tempo} {measures} {reps} {completes} {kick} {toms} {snare}" + (f" {hihat}" if hihat != "" else "")
    result = subprocess.run(args, input=(answers + "\n").encode(), cwd=folder, capture_output=True)
    check(result.returncode == 0, f"the single run of {name} failed: {result.stderr.decode()}")


def row_files(folder):
    """Every file but the indexes, by name, with its bytes."""
    files = {}
    for path in glob.glob(os.path.join(folder, "*")):
        if not os.path.basename(path).startswith("index-"):
            with open(path, "rb") as f:
                files[os.path.basename(path)] = f.read()
    return files


def leftovers(folder):
    return [p for p in os.listdir(folder) if p.startswith(".drumdice-batch-") or ".part-" in p]


def index_names(folder):
    names = []
    for path in sorted(glob.glob(os.path.join(folder, "index-*-of-*.jsonl"))):
        with open(path, encoding="utf-8") as f:
            names += [__import__("json").loads(line)["name"] for line in f if line.strip()]
    return names


def tick_of_frame(frame, bpm):
    tempo = (60000000 + bpm // 2) // bpm
    numerator = frame * 2 * 960 * 1000000
    denominator = 2 * 44100 * tempo
    return (numerator + denominator // 2) // denominator


def onsets_against_midi(folder, row):
    """Each strike of the onsets file is a note of the MIDI file, one for one."""
    name, tempo, options = row[0], row[3], row[11]
    rate = 48000 if "--rate 48000" in options else 44100
    with open(os.path.join(folder, name + ".onsets.csv"), encoding="utf-8") as f:
        lines = list(csv.DictReader(f))
    notes = []
    for track in mido.MidiFile(os.path.join(folder, name + ".mid")).tracks:
        tick = 0
        for message in track:
            tick += message.time
            if message.type == "note_on" and message.velocity > 0:
                notes.append((tick, message.note, message.velocity))
    check(len(lines) == len(notes), f"{name}: {len(lines)} onsets and {len(notes)} MIDI notes")
    # At 44100 a frame's tick is the MIDI writer's own; at 48000 the frame was rounded once more.
    slack = 0 if rate == 44100 else 1
    labelled = sorted((tick_of_frame(round(int(l["sample"]) * 44100 / rate), tempo), int(l["key"]), int(l["velocity"]))
                      for l in lines)
    for (t1, k1, v1), (t2, k2, v2) in zip(labelled, sorted(notes)):
        if abs(t1 - t2) > slack or k1 != k2 or v1 != v2:
            check(False, f"{name}: onset at tick {t1} key {k1} velocity {v1}, MIDI note at {t2} key {k2} velocity {v2}")
            break
    # The kit file played is one of the voice's own, the open hi-hat's for its open key.
    files_of = {"kick": "kick", "tom1": "Tom_1", "tom2": "Tom_2", "floor": "Floor_tom", "snare": "snare",
                "crash": "crash", "ride": "ride", "hihat-pedal": "hihat_"}
    for l in lines:
        part = "hihat_open" if l["key"] == "46" else "hihat_closed" if l["voice"] == "hihat" else files_of[l["voice"]]
        if part not in l["variant"] or not os.path.exists(os.path.join(KIT, l["variant"])):
            check(False, f"{name}: onset {l} names a kit file of another voice")
            break
    for l in lines:
        if abs(float(l["seconds"]) - int(l["sample"]) / rate) > 1e-6:
            check(False, f"{name}: onset {l} has the wrong seconds")
            break
    return len(lines)


DRUM_FILES = (["V_%d_kick_big_amb.txt" % n for n in range(23, 28)]
              + ["V%d_snare_tight.txt" % n for n in (26, 52, 40, 45, 48)]
              + ["V_%02d%s.txt" % (n, drum) for drum in ("Tom_1", "Tom_2", "Floor_tom") for n in range(4, 9)])
CYMBAL_FILES = ["V_%02d_%s.txt" % (n, cymbal) for cymbal in ("hihat_closed", "hihat_open", "crash", "ride", "hihat_pedal")
                for n in range(1, 6)]


def write_noise_kit(folder):
    """Every kit file as 50 ms of decaying noise, each its own."""
    import random
    os.makedirs(folder)
    for k, name in enumerate(DRUM_FILES + CYMBAL_FILES):
        draw = random.Random(k)
        frames = 2205
        values = []
        for i in range(frames):
            level = 0.5 * (1 - i / frames) ** 2
            values += ["%.6f" % (level * draw.uniform(-1, 1)), "%.6f" % (level * draw.uniform(-1, 1))]
        with open(os.path.join(folder, name), "w") as f:
            f.write("[ASCII 44100Hz, Channels: 2, Samples: %d, Flags: 0]\n" % frames + "\n".join(values) + "\n")


def main():
    global KIT
    work = tempfile.mkdtemp(prefix="drumdice-batch-test-")
    drumdice = os.path.abspath(sys.argv[1])
    try:
        if len(sys.argv) > 2:
            kit = os.path.abspath(sys.argv[2])
        else:
            kit = os.path.join(work, "noise-kit")
            write_noise_kit(kit)
        KIT = kit
        os.makedirs(os.path.join(work, "m"))
        # The kit relative to the manifest's folder.
        manifest = os.path.join(work, "m", "m.csv")
        write_manifest(manifest, os.path.relpath(kit, os.path.join(work, "m")), ROWS)

        # Each row's files, byte for byte those of its single run; the labels beside them.
        out = os.path.join(work, "out")
        batch(drumdice, manifest, out, "--jobs", "2")
        singles = os.path.join(work, "singles")
        os.makedirs(singles)
        for row in ROWS:
            single_run(drumdice, kit, row, singles)
        made, expected = row_files(out), row_files(singles)
        for name, data in expected.items():
            check(made.get(name) == data, f"{name} differs from its single run's")
        onsets = {n for n in made if n.endswith(".onsets.csv")}
        check(set(made) - onsets == set(expected), f"the batch wrote {sorted(set(made) - set(expected) - onsets)}"
                                                   f" and not {sorted(set(expected) - set(made))}")
        check(len(onsets) == len(ROWS), f"{len(onsets)} onsets files for {len(ROWS)} rows")
        check(sorted(index_names(out)) == sorted(r[0] for r in ROWS), "the index does not list every row once")
        for row in ROWS:
            if "--midi" in row[11]:
                strikes = onsets_against_midi(out, row)
                check(strikes > 0 or row[0] == "rest", f"{row[0]} has no strikes")

        # A batch killed outright left a working folder; the next one in the folder removes it.
        dead = os.path.join(out, ".drumdice-batch-dead00")
        os.makedirs(dead)
        for leftover in (".lock", "plain.wav.part-0123456789abcdef"):
            open(os.path.join(dead, leftover), "w").close()
        batch(drumdice, manifest, out)
        check(not os.path.exists(dead), "an abandoned working folder was left")

        # A second run writes nothing again.
        before = {p: (os.stat(os.path.join(out, p)).st_mtime_ns, os.stat(os.path.join(out, p)).st_ino)
                  for p in os.listdir(out)}
        result = batch(drumdice, manifest, out)
        after = {p: (os.stat(os.path.join(out, p)).st_mtime_ns, os.stat(os.path.join(out, p)).st_ino)
                 for p in os.listdir(out)}
        check(before == after, "a second run of a finished batch wrote files again")
        check(f"{len(ROWS)} were done already" in result.stderr, f"the second run said: {result.stderr}")

        # A changed row is rendered again, alone; a damaged file makes its row render again.
        changed = list(ROWS)
        changed[0] = ("plain", 99) + ROWS[0][2:]
        write_manifest(manifest, os.path.relpath(kit, os.path.join(work, "m")), changed)
        with open(os.path.join(out, "odd.wav"), "r+b") as f:
            f.seek(1000)
            f.write(b"\x01")
        result = batch(drumdice, manifest, out)
        check("rendered 2 rows" in result.stderr, f"a changed and a damaged row: {result.stderr}")
        single_run(drumdice, kit, changed[0], singles)
        check(row_files(out)["plain.wav"] == row_files(singles)["plain.wav"], "the changed row is not its single run")
        check(row_files(out)["odd.wav"] == expected["odd.wav"], "the damaged file was not made again")
        write_manifest(manifest, os.path.relpath(kit, os.path.join(work, "m")), ROWS)

        # A bad row on line 5 is refused with nothing written.
        bad = os.path.join(work, "m", "bad.csv")
        rows = list(ROWS)
        rows[3] = rows[3][:3] + (900,) + rows[3][4:]
        write_manifest(bad, kit, rows)
        fresh = os.path.join(work, "never")
        result = batch(drumdice, bad, fresh, check_status=2)
        check(result.returncode == 2, "a bad row was not refused with exit status 2")
        check("line 5, column tempo: '900' is not a tempo from 20 to 500" in result.stderr,
              f"the refusal does not name line 5 and its column: {result.stderr}")
        check(not os.path.exists(fresh), "a refused manifest wrote its folder")

        # Three shards under GNU parallel give the serial batch's files, each row once.
        parallel = shutil.which("parallel")
        check(parallel is not None, "GNU parallel is missing: scripts/setup.sh --test installs it")
        if parallel:
            sharded = os.path.join(work, "sharded")
            result = subprocess.run([parallel, "--will-cite", "--halt", "now,fail=1", drumdice, "batch", manifest,
                                     "--out", sharded, "--shard", "{}/3", ":::", "0", "1", "2"],
                                    stdin=subprocess.DEVNULL, capture_output=True, text=True)
            check(result.returncode == 0, f"parallel exited {result.returncode}: {result.stderr}")
            check(row_files(sharded) == made, "three shards did not give the serial batch's files")
            check(sorted(index_names(sharded)) == sorted(r[0] for r in ROWS), "the shards did not render each row once")
            check(len(glob.glob(os.path.join(sharded, "index-*-of-3.jsonl"))) == 3, "a shard wrote no index")

        # Stopped by SIGTERM, then run again: the files of a batch never stopped.
        longer = [(r[0],) + r[1:5] + (r[5] + 1, r[6] + 1) + r[7:] for r in ROWS]
        long_manifest = os.path.join(work, "m", "long.csv")
        write_manifest(long_manifest, kit, longer)
        whole = os.path.join(work, "whole")
        batch(drumdice, long_manifest, whole)
        stopped = os.path.join(work, "stopped")
        process = subprocess.Popen([drumdice, "batch", long_manifest, "--out", stopped], stdin=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        deadline = time.time() + 60
        # Stopped once its first row is in place, with the others still to come.
        while time.time() < deadline and not (os.path.isdir(stopped) and index_names(stopped)):
            time.sleep(0.002)
        process.send_signal(signal.SIGTERM)
        _, said = process.communicate()
        check(process.returncode == -signal.SIGTERM, f"the stopped batch exited {process.returncode}: {said}")
        check("Run the same command again to go on" in said, f"the stopped batch said: {said}")
        check(leftovers(stopped) == [], f"the stopped batch left {leftovers(stopped)}")
        done = set(index_names(stopped))
        check(0 < len(done) < len(ROWS), f"the batch was stopped after {len(done)} rows, not in the middle")
        present = row_files(stopped)
        for row in longer:
            mine = [n for n in present if n.startswith(row[0] + ".") or n.startswith(row[0] + "-")]
            check(row[0] in done or not mine, f"the interrupted row {row[0]} left {mine}")
        batch(drumdice, long_manifest, stopped)
        check(row_files(stopped) == row_files(whole), "a stopped batch run again differs from one never stopped")

        # A row whose track is silent though it strikes fails; the others go on.
        silent_kit = os.path.join(work, "silent-kit")
        os.makedirs(silent_kit)
        for path in glob.glob(os.path.join(kit, "*.txt")):
            with open(os.path.join(silent_kit, os.path.basename(path)), "w") as f:
                f.write("[ASCII 44100Hz, Channels: 2, Samples: 2, Flags: 0]\n0\n0\n0\n0\n")
        mixed = os.path.join(work, "m", "silent.csv")
        with open(mixed, "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(COLUMNS)
            w.writerow(["hush", 1, silent_kit, "", 120, 1, 1, 1, 60, 50, 50, "", "", ""])
            w.writerow(["heard", 1, kit, "", 120, 1, 1, 1, 60, 50, 50, "", "", ""])
            w.writerow(["empty", 1, silent_kit, "", 120, 1, 1, 1, 0, 0, 0, "", "", ""])
        quiet = os.path.join(work, "quiet")
        result = batch(drumdice, mixed, quiet, check_status=1)
        check("'hush' (line 2) failed: its track is silent, though its score has" in result.stderr,
              f"the silent row's message: {result.stderr}")
        check("1 row failed: 'hush' (line 2)" in result.stderr, f"the failed rows are not listed: {result.stderr}")
        check(sorted(index_names(quiet)) == ["empty", "heard"], "the silent row was indexed, or the others not")
        check(not glob.glob(os.path.join(quiet, "hush*")) and leftovers(quiet) == [], "the silent row left files")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} checks failed")
        sys.exit(1)
    print("every batch check passed")


main()
