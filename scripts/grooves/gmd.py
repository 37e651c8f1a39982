"""Reads the Groove MIDI Dataset's performances into measures on a sixteenth-note grid.

The data set (Gillick, Roberts, Engel, Eck and Bamman, "Learning to Groove with Inverse Sequence
Transformations", ICML 2019; Magenta; CC BY 4.0) is played on a Roland TD-11 to a click: type-0 files, one
tempo, bar 1 at tick 0, the strikes neither quantised nor edited.
"""
import collections
import csv
import os
import sys

import mido

# The TD-11's keys folded into the parts a groove is drawn in. The snare splits by velocity into its accents
# and its ghost notes, which a drummer varies differently.
KICK, SNARE, GHOST, HAT, RIDE, PEDAL, TOM1, TOM2, FLOOR = range(9)
CHANNELS = ["kick", "snare", "ghost", "hat", "ride", "pedal", "tom1", "tom2", "floor"]
KEYS = {36: KICK, 35: KICK, 38: SNARE, 40: SNARE, 37: SNARE, 42: HAT, 22: HAT, 46: HAT, 26: HAT, 51: RIDE,
        59: RIDE, 53: RIDE, 44: PEDAL, 48: TOM1, 50: TOM1, 45: TOM2, 47: TOM2, 43: FLOOR, 58: FLOOR}
OPEN_KEYS = {46, 26}
# The crashes: not a part of the grooves (drumdice places its crash on each new section), but their
# velocities are the style's.
CRASH_KEYS = {49, 55, 57, 52}
CRASH = "crash"
# A snare strike under this velocity is a ghost note: the data's snare velocities fall in two humps, below
# and above the middle of the MIDI range.
GHOST_BELOW = 64
STEPS = 16
# The drums' channel: General MIDI's channel 10, counted from 0 as mido counts; every note of the data set
# is on it, as is every note drumdice writes. A note on another channel is not a drum.
DRUM_CHANNEL = 9
# info.csv's columns that are read.
COLUMNS = ["drummer", "style", "beat_type", "time_signature", "midi_filename", "split"]
PROGRAM = os.path.splitext(os.path.basename(sys.argv[0]))[0]


class DataError(Exception):
    """A file of the data set that cannot be learned from: its path and what is wrong with it."""

    def __init__(self, path, what):
        super().__init__(printable(f"{path} {what}"))


def printable(text):
    """The text with each control or unprintable character (from a file name, say) shown as its escape."""
    return "".join(c if c.isprintable() else repr(c)[1:-1] for c in text)


def note(text):
    """A line on stderr, after the program's name."""
    print(f"{PROGRAM}: {printable(text)}", file=sys.stderr)


def rows(root, split, beat_type="beat"):
    """The 4/4 files of a split, in info.csv's order."""
    path = os.path.join(root, "info.csv")
    try:
        with open(path) as f:
            reader = csv.DictReader(f)
            missing = [c for c in COLUMNS if c not in (reader.fieldnames or [])]
            if missing:
                raise DataError(path, f"lacks the column{'s' if len(missing) > 1 else ''} {', '.join(missing)}: "
                                      "it is not the Groove MIDI Dataset's list of performances")
            for row in reader:
                short = [c for c in COLUMNS if row.get(c) is None]
                if short:
                    raise DataError(path, f"line {reader.line_num} has no field for {', '.join(short)}: "
                                          "each line gives every column of the header")
                if row["split"] == split and row["beat_type"] == beat_type and row["time_signature"] == "4-4":
                    yield row
    except OSError as e:
        raise DataError(path, f"cannot be read ({e.strerror}): give the folder of the Groove MIDI Dataset, "
                              "which holds info.csv") from None
    except (UnicodeDecodeError, csv.Error) as e:
        raise DataError(path, f"is not a CSV text file ({e})") from None


def swing_grid(ratio):
    """Where a beat's four sixteenths fall, as shares of the beat, with its first eighth taking ratio of it."""
    return [0.0, ratio / 2, ratio, (1 + ratio) / 2]


def midi_file(path):
    """The MIDI file at path, read by mido; DataError names what is wrong where it cannot be learned from."""
    try:
        f = mido.MidiFile(path)
    except EOFError:
        raise DataError(path, "ends before its MIDI data does: a cut-off or empty file") from None
    except OSError as e:
        if e.errno is not None:
            raise DataError(path, f"cannot be read ({e.strerror})") from None
        raise DataError(path, f"is not a MIDI file that can be read ({e})") from None
    except Exception as e:  # mido's parts raise their own kinds on malformed data (IndexError, KeySignatureError)
        raise DataError(path, f"is not a MIDI file that can be read ({e})") from None
    # The header's division: mido reads it signed, so a negative one is SMPTE time, frames and not beats.
    if f.ticks_per_beat == 0:
        raise DataError(path, "gives 0 ticks per beat in its header, where a MIDI file gives 1 or more")
    if f.ticks_per_beat < 0:
        raise DataError(path, "counts its time in SMPTE frames, not in beats")
    return f


def strikes_of(path):
    """(beat position, key, velocity) of every strike on the drums' channel, and the milliseconds of a beat;
    the notes on other channels are left out, and said to be."""
    f = midi_file(path)
    q = f.ticks_per_beat
    tempo = 500000
    out = []
    elsewhere = collections.Counter()
    for track in f.tracks:
        tick = 0
        for m in track:
            tick += m.time
            if m.type == "set_tempo" and tick == 0:
                tempo = m.tempo
            if m.type == "note_on" and m.velocity > 0:
                if m.channel == DRUM_CHANNEL:
                    out.append((tick / q, m.note, m.velocity))
                else:
                    elsewhere[m.channel + 1] += 1
    if elsewhere:
        counts = ", ".join(f"{n} note{'s' if n > 1 else ''} on channel {ch}" for ch, n in sorted(elsewhere.items()))
        note(f"{path}: {counts} left out: the drums are on channel {DRUM_CHANNEL + 1}")
    out.sort()
    return out, tempo / 1000.0


def file_swing(strikes):
    """The swing ratio (0.50 straight to 0.75) whose sixteenth grid the strikes lie closest to; a ratio within
    0.04 of straight counts as straight, the drummer's own lilt being left to the timing."""
    best, best_err = 0.5, None
    for k in range(26):
        ratio = 0.5 + k / 100
        grid = swing_grid(ratio) + [1.0]
        err = 0.0
        for pos, _, _ in strikes:
            frac = pos - int(pos)
            err += min((frac - g) ** 2 for g in grid)
        if best_err is None or err < best_err - 1e-12:
            best, best_err = ratio, err
    return 0.5 if best < 0.54 else best


def quantise(strikes, beat_ms, ratio, partial=False):
    """The measures of a performance: per measure, per step, {channel: (velocity, offset_ms, open)}; the last,
    partial measure left out unless partial (a fill passage, which ends on the downbeat it leads into)."""
    grid = swing_grid(ratio)
    points = [(b * 4 + i, b + g) for b in range(2) for i, g in enumerate(grid)] + [(8, 2.0)]
    measures = collections.defaultdict(lambda: collections.defaultdict(dict))
    last = 0
    for pos, key, vel in strikes:
        beat = int(pos)
        frac = pos - beat
        step_in_beat, at = min(((i, g) for i, g in points if i < 8), key=lambda p: abs(frac - p[1]))
        if abs(frac - 1.0) < abs(frac - at):
            step_in_beat, at = 4, 1.0
        step = beat * 4 + step_in_beat
        offset = (frac - at) * beat_ms
        m, s = divmod(step, STEPS)
        last = max(last, pos)
        if key in CRASH_KEYS:
            measures[m][s].setdefault(CRASH, (vel, offset, False))
            continue
        if key not in KEYS:
            continue
        ch = KEYS[key]
        if ch == SNARE and vel < GHOST_BELOW:
            ch = GHOST
        prev = measures[m][s].get(ch)
        if prev is None or vel > prev[0]:
            measures[m][s][ch] = (vel, offset, key in OPEN_KEYS)
    whole = int(last // 4)
    if partial:
        whole = max(measures, default=-1) + 1
    return [measures[i] for i in range(whole) if measures[i]]


def rotated(measures, beats):
    """The measures of a performance read from beat `beats` on: a drummer who came in a beat late, or whose
    groove counts from another beat than the click's one, is read as the style's other drummers are."""
    if beats == 0:
        return measures
    flat = {}
    for i, m in enumerate(measures):
        for s, parts in m.items():
            flat[i * STEPS + s] = parts
    shift = 4 * beats
    out = collections.defaultdict(dict)
    for step, parts in flat.items():
        if step >= shift:
            out[(step - shift) // STEPS][(step - shift) % STEPS] = parts
    whole = (len(measures) * STEPS - shift) // STEPS
    return [out[i] for i in range(whole) if out[i]]


def performances(root, split, styles_of):
    """(style, drummer, file, swing, measures) for every 4/4 groove of the split whose data style styles_of
    gives one or more of drumdice's styles for."""
    for row in rows(root, split):
        names = styles_of(row["style"])
        if not names:
            continue
        strikes, beat_ms = strikes_of(os.path.join(root, row["midi_filename"]))
        ratio = file_swing(strikes)
        ms = quantise(strikes, beat_ms, ratio)
        for name in names:
            yield name, row["drummer"], row["midi_filename"], ratio, ms
