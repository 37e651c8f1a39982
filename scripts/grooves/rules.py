#!/usr/bin/python3
"""Measures what a drummer never does, and how their phrases hang together, in the Groove MIDI Dataset's
drumming beside drumdice's styled tracks: the figures of docs/grooves.md's tables of rules and phrases.

usage: /usr/bin/python3 scripts/grooves/rules.py BUILD KIT GMD_FOLDER [--split train|validation] [--styles a,b]
                                                   [--runs N]
For each style: the human side is the split's 4/4 grooves (a measure ending in a fill being one whose second
half holds 3 tom strikes or more); drumdice's is N tracks (seeds 1 to N, 10 by default) at the style's median
tempo with --cymbals --midi, every density 50, phrases of 2 measures played 4 times a block (the last time with
its fill), 2 blocks. Then, at every density 1, whether each groove measure plays the backbone; and at densities
drawn from 20 to 80, how many measures are note for note a measure of the train split.
"""
import collections
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gmd  # noqa: E402
import derive_tables  # noqa: E402

# drumdice's floor tom is General MIDI's low floor tom.
KEYS = {**gmd.KEYS, 41: gmd.FLOOR}
TOMS = (gmd.TOM1, gmd.TOM2, gmd.FLOOR)
TIME = (gmd.HAT, gmd.RIDE, gmd.PEDAL)
MEASURES, REPS, BLOCKS = 2, 3, 2


def read(path, swing=None):
    """The measures of a MIDI file on the sixteenth grid of its own swing (or the one given), and the hands'
    cymbal strikes' places in their beats (a share of the beat, from 0 to 1)."""
    gmd.KEYS = KEYS
    strikes, beat_ms = gmd.strikes_of(path)
    ms = gmd.quantise(strikes, beat_ms, swing or gmd.file_swing(strikes))
    places = [pos - int(pos) for pos, key, _ in strikes if KEYS.get(key) in (gmd.HAT, gmd.RIDE)]
    return ms, places


def count(m, ch):
    return sum(1 for parts in m.values() if ch in parts)


def places_of(m, chs):
    return frozenset((ch, s) for s, parts in m.items() for ch in parts if ch in chs)


def ends_in_fill(m):
    return sum(1 for s, parts in m.items() if s >= 8 for ch in parts if ch in TOMS) >= 3


def strikes(m):
    return sum(1 for parts in m.values() for ch in parts if ch != gmd.CRASH)


def figures(tracks, floors, landing):
    """The rules' and the phrases' figures over tracks, each (measures, the indices of its fill measures,
    the places of its hands' cymbals in their beats)."""
    kept = groove = both = timeless = below = 0
    repeats, likeness, drift, fill_more, crash_after, crash_else = [], [], [], [], [], []
    spreads, centres, pattern = [], [], []
    for ms, played, places in tracks:
        # The rules hold in the measures that are not fills (drumdice's own, for its side); the phrases'
        # figures read both sides' fills alike.
        fills = fills_of(ms)
        grooves = [i for i in range(len(ms)) if i not in fills]
        time = [i for i in range(len(ms)) if i not in played]
        keeps = [any(count(ms[i], ch) + (ch != gmd.PEDAL and gmd.CRASH in ms[i].get(0, {})) >= 4 for ch in TIME)
                 for i in time]
        kept += sum(keeps)
        groove += len(time)
        timeless += bool(time) and not any(keeps)
        both += sum(count(ms[i], gmd.HAT) >= 4 and count(ms[i], gmd.RIDE) >= 4 for i in time)
        for i, m in enumerate(ms):
            for s, parts in m.items():
                for ch, hit in parts.items():
                    # The reader splits the snare at velocity 64 and cannot tell a loud ghost note from an
                    # accent: a snare strike is below only under the ghost notes' floor.
                    floor = landing if ch == gmd.CRASH else floors[gmd.GHOST if ch == gmd.SNARE else ch]
                    below += hit[0] < floor
                    if hit[0] < floor and os.environ.get("RULES_SHOW"):
                        print("below", i, s, ch, hit[0], floor)
            if i in grooves:
                pattern.append(all((s in m and gmd.RIDE in m[s]) for s in (0, 4, 8, 12)) and
                               any(s in m and gmd.RIDE in m[s] for s in (6, 7)) and
                               any(s in m and gmd.RIDE in m[s] for s in (14, 15)))
        for a, b in zip(grooves, grooves[1:]):
            if b != a + 1:
                continue
            ka, kb = places_of(ms[a], (gmd.KICK, gmd.SNARE)), places_of(ms[b], (gmd.KICK, gmd.SNARE))
            repeats.append(ka == kb)
            likeness.append(len(ka & kb) / len(ka | kb) if ka | kb else 1.0)
        n = np.array([strikes(m) for m in ms], dtype=float)
        if len(n) > 2 and n.std() > 0:
            drift.append((n - n.mean(), len(n)))
        rest = np.mean([n[i] for i in grooves]) if grooves else 0.0
        fill_more += [n[i] - rest for i in fills]
        for i in range(1, len(ms)):
            crash = gmd.CRASH in ms[i].get(0, {})
            (crash_after if i - 1 in fills else crash_else).append(crash)
        # The off-beat eighths: past the beat's middle, short of the strikes that land early on the next beat.
        offbeats = [p for p in places if 0.5 <= p < 0.85]
        if len(offbeats) >= 8:
            spreads.append(float(np.percentile(offbeats, 75) - np.percentile(offbeats, 25)))
            centres.append(float(np.median(offbeats)))
    a = np.concatenate([d[0][:-1] for d in drift]) if drift else np.zeros(2)
    b = np.concatenate([d[0][1:] for d in drift]) if drift else np.zeros(2)
    return {"time kept": kept / max(groove, 1), "tracks without time": timeless, "tracks": len(tracks),
            "both hands keep time": both / max(groove, 1), "strikes below the floors": below,
            "kick and snare as the measure before": float(np.mean(repeats)) if repeats else 0.0,
            "likeness to the measure before": float(np.mean(likeness)) if likeness else 0.0,
            "lag-one drift of strikes": float(np.corrcoef(a, b)[0, 1]) if a.std() > 0 else 0.0,
            "fill's strikes beyond the groove's": float(np.mean(fill_more)) if fill_more else float("nan"),
            "crash after a fill": float(np.mean(crash_after)) if crash_after else float("nan"),
            "crash on other downbeats": float(np.mean(crash_else)) if crash_else else 0.0,
            "off-beats' spread in a track": float(np.median(spreads)) if spreads else float("nan"),
            "off-beats' centres' spread": float(np.std(centres)) if len(centres) > 1 else float("nan"),
            "ride pattern": float(np.mean(pattern)) if pattern else 0.0}


def human_tracks(root, split, style):
    out = []
    for row in gmd.rows(root, split):
        if style in derive_tables.styles_of(row["style"]):
            ms, places = read(os.path.join(root, row["midi_filename"]))
            out.append((ms, fills_of(ms), places))
    return out


def fills_of(ms):
    """The measures that end in a fill, read alike on both sides: their second half holds 3 tom strikes or more."""
    return {i for i, m in enumerate(ms) if ends_in_fill(m)}


def drumdice(build, kit, style, seed, bpm, densities, swing):
    with tempfile.TemporaryDirectory(prefix="rules-") as d:
        answers = f"t\n{bpm} {MEASURES} {REPS} {BLOCKS} {' '.join(map(str, densities))}\n".encode()
        subprocess.run([os.path.join(build, "drumdice"), "--kit", kit, "--seed", str(seed), "--cymbals", "--midi",
                        "--style", style], input=answers, cwd=d, capture_output=True, check=True, timeout=300)
        ms, places = read(os.path.join(d, "t.mid"), swing)
    block = MEASURES * (REPS + 1)
    ms = ms[:block * BLOCKS]
    return ms, {i for i in range(len(ms)) if i % block == block - 1}, places


def floors_of(style):
    """The style's floors as its tables hold them (derive_tables.py's 2nd percentiles): per part, and of a
    crash or a landing."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "styles", "style_tables.cpp")
    with open(source) as f:
        text = f.read()
    entry = text[text.index(f'{{"{style}", '):]
    line = entry[entry.index("_fill_tables,\n") if "_fill_tables,\n" in entry[:4000] else entry.index("nullptr,\n"):]
    row = line.split("\n")[1]
    parts, landing = row.strip().rstrip(",").rsplit("},", 1)
    floors = [int(v) for v in parts.strip("{ ").split(",")]
    return dict(enumerate(floors)), int(landing)


def main():
    build, kit, root = (os.path.abspath(a) for a in sys.argv[1:4])
    split = sys.argv[sys.argv.index("--split") + 1] if "--split" in sys.argv else "train"
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 10
    styles = sys.argv[sys.argv.index("--styles") + 1].split(",") if "--styles" in sys.argv else derive_tables.STYLES
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=6)
    for style in styles:
        train = human_tracks(root, "train", style)
        if not train:
            continue
        people = train if split == "train" else human_tracks(root, split, style)
        floors, landing = floors_of(style)
        bpm = int(np.median([int(r["bpm"]) for r in gmd.rows(root, "train")
                             if style in derive_tables.styles_of(r["style"])]))
        swing = float(np.median([gmd.file_swing(gmd.strikes_of(os.path.join(root, r["midi_filename"]))[0])
                                 for r in gmd.rows(root, "train") if style in derive_tables.styles_of(r["style"])]))
        swing = 0.5 if swing < 0.54 else swing
        made = list(pool.map(lambda k: drumdice(build, kit, style, k, bpm, [50] * 4, swing), range(1, runs + 1)))
        human_fig = figures(people, floors, landing) if people else {}
        made_fig = figures(made, floors, landing)
        print(f"== {style} (tempo {bpm}; human: {len(people)} {split} performances; drumdice: {runs} tracks)")
        for key in made_fig:
            h = human_fig.get(key, float("nan"))
            print(f"  {key:38s} {h:8.3f} {made_fig[key]:8.3f}")
        # The backbone: every groove measure at density 1 the same, and which it is.
        # A crash on the downbeat takes the time-keeper's hand there.
        ones = [drumdice(build, kit, style, k, bpm, [1] * 4, swing) for k in range(1, 4)]
        # Each track's own: its family's time-keeper and pedal are its own.
        same, firsts = [], []
        for ms, played, _ in ones:
            grooves = [ms[i] for i in range(len(ms)) if i not in played]
            backbone = places_of(next((m for m in grooves if gmd.CRASH not in m.get(0, {})), grooves[0]),
                                 (gmd.KICK, gmd.SNARE) + TIME)
            beyond_one = {(c, s) for c, s in backbone if s != 0 or c not in TIME}
            same += [{(c, s) for c, s in places_of(m, (gmd.KICK, gmd.SNARE) + TIME) if s != 0 or c not in TIME}
                     == beyond_one for m in grooves]
            firsts.append(backbone)
        same = np.mean(same)
        names = {gmd.KICK: "kick", gmd.SNARE: "snare", gmd.HAT: "hat", gmd.RIDE: "ride", gmd.PEDAL: "pedal"}
        text = "; ".join(f"{names[ch]} " + " ".join(f"{s // 4 + 1}" + ["", "e", "&", "a"][s % 4]
                                                    for c, s in sorted(firsts[0]) if c == ch)
                         for ch in names if any(c == ch for c, _ in firsts[0]))
        print(f"  backbone at 1: {text} (in {same:.2f} of its groove measures)")
        # Copies: measures note for note a training measure, at densities from 20 to 80.
        seen = {places_of(m, range(gmd.FLOOR + 1)) for ms, _, _ in train for m in ms}
        rng = random.Random(7)
        jobs = [(k, [rng.randint(20, 80) for _ in range(4)]) for k in range(1, runs + 1)]
        tracks = list(pool.map(lambda j: drumdice(build, kit, style, j[0], bpm, j[1], swing), jobs))
        grooves = [places_of(m, range(gmd.FLOOR + 1)) for ms, played, _ in tracks for i, m in enumerate(ms)
                   if i not in played]
        print(f"  measures note for note a train measure: {np.mean([g in seen for g in grooves]):.3f}")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
