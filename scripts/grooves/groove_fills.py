#!/usr/bin/python3
"""How drummers play a fill inside a groove: where in its measure it leaves the groove, what the parts do before
and during it, how busy its measure is, and what the measure before it does; of the Groove MIDI Dataset's
train-split grooves, and beside them of drumdice's styled tracks.

usage: /usr/bin/python3 scripts/grooves/groove_fills.py GMD_FOLDER [BUILD KIT [--inside]] [--runs N] [--split S]
(Debian's python3 with python3-mido and python3-numpy.) With BUILD and KIT, drumdice makes N tracks a style
(toms' densities 20 to 80) and each figure is printed human / drumdice; with --inside, of drumdice's fills
only those inside its blocks, not each block's own.

A fill is found as derive_fill_gaps finds it (a measure whose toms strike twice or more and more than once more
than on either side, or whose last beat holds three or more snare strikes, more than the measure before's). Its
groove is the last measure before it that is no fill. It leaves the groove at the first sixteenth of its last
run of new strikes: strikes of the snare (accent or ghost, one drum) or a tom at sixteenths where the groove
does not strike that drum, each within a beat of the next. derive_tables learns the fills' spans from these.
"""
import collections
import os
import random
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import derive_fill_gaps  # noqa: E402
import gmd  # noqa: E402

S = gmd.STEPS
TOMS = (gmd.TOM1, gmd.TOM2, gmd.FLOOR)
SNARES = (gmd.SNARE, gmd.GHOST)
KEEPERS = (gmd.HAT, gmd.RIDE)
# New strikes further apart than this (sixteenths) belong to separate figures: a fill is one run of them.
RUN_GAP = 4
# The parts whose strikes in a fill measure are weighed one by one against the groove's.
PART_GROUPS = {"kick": (gmd.KICK,), "snare": SNARES, "hands": KEEPERS, "toms": TOMS}
# The groove measures on each side of a fill that its busyness is weighed against.
AROUND = 4


def drum_of(ch):
    return "snare" if ch in SNARES else ch


def hand_drums(m, s):
    return {drum_of(ch) for ch in (m or {}).get(s, {}) if ch in SNARES or ch in TOMS}


def departure(groove, m):
    """The sixteenth where measure m leaves its groove: the first of its last run of new strikes (snare or
    toms where the groove does not strike that drum); None where it has none."""
    new = [s for s in range(S) if hand_drums(m, s) - hand_drums(groove, s)]
    if not new:
        return None
    first = new[-1]
    for s in reversed(new[:-1]):
        if first - s > RUN_GAP:
            break
        first = s
    return first


def strikes(m, steps=range(S), parts=None):
    return sum(1 for s in steps for ch in (m or {}).get(s, {}) if ch != gmd.CRASH and (parts is None or ch in parts))


def keeper_of(m):
    """The part that keeps the measure's time: of the hi-hat and the ride, the one that strikes more."""
    counts = {p: strikes(m, parts=(p,)) for p in KEEPERS}
    p = max(counts, key=counts.get)
    return p if counts[p] >= 4 else None


def places(m, steps):
    return {(s, drum_of(ch)) for s in steps for ch in (m or {}).get(s, {}) if ch != gmd.CRASH}


def jaccard(a, b):
    return len(a & b) / len(a | b) if a | b else 1.0


def fills_of(ms):
    """The indices of a performance's fill measures, but its first and last."""
    return [i for i in range(1, len(ms) - 1) if derive_fill_gaps.is_fill(ms[i - 1], ms[i], ms[i + 1])]


def in_groove_fills(ms):
    """(index, its groove's index, departure) of each fill of a performance that has a groove before it."""
    fills = set(fills_of(ms))
    out = []
    for i in sorted(fills):
        g = i - 1
        while g >= 0 and g in fills:
            g -= 1
        if g < 0:
            continue
        d = departure(ms[g], ms[i])
        if d is not None:
            out.append((i, g, d))
    return out, fills


def learned(performances):
    """What derive_tables keeps of a style's fills inside its grooves (performances: lists of measures): the
    fills found, their spans and the sixteenths from their first tom to the measure's end (over those that
    play a tom from where they leave the groove), and the shares of them in which the groove's time-keeper,
    its kick and its pedal strike on after the fill has begun (of those whose groove strikes the part there);
    and how busy they are: the snare's strikes (accents and ghosts) a sixteenth over the spans of the fills that
    strike it, the toms' over the sixteenths from the first tom of those that play one, as [strikes, sixteenths]."""
    spans, lengths = [], []
    keeps = {"time": [0, 0], "kick": [0, 0], "pedal": [0, 0]}
    rates = {"snare": [0, 0], "toms": [0, 0]}
    for ms in performances:
        for i, g, d in in_groove_fills(ms)[0]:
            m, ref = ms[i], ms[g]
            during = range(d, S)
            spans.append(S - d)
            snares = strikes(m, during, SNARES)
            if snares:
                rates["snare"][0] += snares
                rates["snare"][1] += S - d
            toms = [s for s in during if any(ch in TOMS for ch in m.get(s, {}))]
            if toms:
                lengths.append(S - toms[0])
                rates["toms"][0] += strikes(m, range(toms[0], S), TOMS)
                rates["toms"][1] += S - toms[0]
            keeper = keeper_of(ref)
            for name, part in (("time", keeper), ("kick", gmd.KICK), ("pedal", gmd.PEDAL)):
                if part is not None and strikes(ref, during, (part,)):
                    keeps[name][0] += strikes(m, during, (part,)) > 0
                    keeps[name][1] += 1
    return {"fills": len(spans), "spans": spans, "lengths": lengths, "keeps": keeps, "rates": rates}


def figures(perfs, skip=None):
    """The figures of a side: perfs is [(style, measures, block)]; with skip, the fills found in the measures
    for which skip(i, block) holds are left out (a drumdice block's own fill, say)."""
    f = collections.defaultdict(lambda: collections.defaultdict(list))
    for style, ms, block in perfs:
        found, fills = in_groove_fills(ms)
        grooves = [i for i in range(1, len(ms)) if i not in fills and i - 1 not in fills and i + 1 not in fills]
        for i, g, d in found:
            if skip is not None and skip(i, block):
                continue
            m, ref = ms[i], ms[g]
            for key in (style, "pooled"):
                r = f[key]
                r["span"].append(S - d)
                before, during = range(d), range(d, S)
                # Before the fill: how like its groove the measure stays (the places struck).
                r["kept_before"].append(jaccard(places(m, before), places(ref, before)))
                keeper = keeper_of(ref)
                if keeper is not None:
                    want = strikes(ref, during, (keeper,))
                    if want:
                        r["keeper_on"].append(min(strikes(m, during, (keeper,)) / want, 1.5))
                    r["keeper_plays"].append(strikes(m, during, (keeper,)) > 0)
                r["kick_in_fill"].append(strikes(m, during, (gmd.KICK,)) / max(len(during), 1) * 4)
                r["kick_groove"].append(strikes(ref, during, (gmd.KICK,)) / max(len(during), 1) * 4)
                r["pedal_on"].append(strikes(m, during, (gmd.PEDAL,)) > 0)
                around = [j for j in range(i - AROUND, i + AROUND + 1)
                          if 0 <= j < len(ms) and j not in fills and j != i]
                if around:
                    r["busier"].append(strikes(m) - np.mean([strikes(ms[j]) for j in around]))
                    for key_, parts in PART_GROUPS.items():
                        r["busier_" + key_].append(strikes(m, parts=parts) -
                                                   np.mean([strikes(ms[j], parts=parts) for j in around]))
                    # The measure before the fill, against the other groove measures around.
                    if i - 1 not in fills and i - 1 >= 0:
                        others = [j for j in around if j != i - 1]
                        if others:
                            r["before_busier"].append(strikes(ms[i - 1]) - np.mean([strikes(ms[j]) for j in others]))
                            r["before_last_beat"].append(
                                strikes(ms[i - 1], range(12, S), (gmd.SNARE, gmd.GHOST) + TOMS + (gmd.KICK,)) -
                                np.mean([strikes(ms[j], range(12, S), (gmd.SNARE, gmd.GHOST) + TOMS + (gmd.KICK,))
                                         for j in others]))
                    if i - 2 >= 0 and i - 1 not in fills and i - 2 not in fills:
                        r["before_like"].append(jaccard(places(ms[i - 1], range(S)), places(ms[i - 2], range(S))))
        for i in grooves:
            if i - 1 >= 0:
                for key in (style, "pooled"):
                    f[key]["groove_like"].append(jaccard(places(ms[i], range(S)), places(ms[i - 1], range(S))))
        for key in (style, "pooled"):
            f[key]["measures"].append(len(ms))
            f[key]["fills"].append(len(fills))
    return f


def show(name, h, d=None):
    def cell(r, key, kind):
        v = r.get(key, [])
        if not v:
            return "-"
        if kind == "pct":
            return "/".join(f"{np.percentile(v, q):.0f}" for q in (10, 25, 50, 75, 90))
        if kind == "share":
            return f"{np.mean(v):.2f}"
        return f"{np.mean(v):+.2f}" if kind == "signed" else f"{np.mean(v):.2f}"
    cols = [("span", "pct"), ("kept_before", "mean"), ("keeper_on", "mean"), ("keeper_plays", "share"),
            ("kick_in_fill", "mean"), ("kick_groove", "mean"), ("pedal_on", "share"), ("busier", "signed"),
            ("busier_kick", "signed"), ("busier_snare", "signed"), ("busier_hands", "signed"),
            ("busier_toms", "signed"),
            ("before_busier", "signed"), ("before_last_beat", "signed"), ("before_like", "mean"),
            ("groove_like", "mean")]
    n = len(h.get("span", []))
    parts = [f"{name:<10} n={n:<4}" + (f"/{len(d.get('span', []))}" if d is not None else "")]
    for key, kind in cols:
        parts.append(f"{key}={cell(h, key, kind)}" + (f" / {cell(d, key, kind)}" if d is not None else ""))
    print("  ".join(parts))


def human(root, split):
    import derive_tables
    out = []
    seen = set()
    for name, _, path, _, ms in gmd.performances(root, split, derive_tables.styles_of):
        if (name, path) in seen:
            continue
        seen.add((name, path))
        out.append((name, ms, None))
    return out


def drumdice(build, kit, styles, runs):
    rng = random.Random(11)
    out = []
    with tempfile.TemporaryDirectory() as d:
        for st in styles:
            for k in range(runs):
                m, r, c = rng.choice([2, 4]), rng.choice([1, 2, 3]), 3
                bpm = rng.randint(80, 130)
                dens = [rng.randint(20, 80) for _ in range(4)]
                ans = f"t\n{bpm} {m} {r} {c} {' '.join(map(str, dens))}\n".encode()
                p = subprocess.run([os.path.join(build, "drumdice"), "--kit", kit, "--seed", str(70000 + k),
                                    "--cymbals", "--midi", "--style", st], input=ans, cwd=d, capture_output=True)
                if p.returncode != 0:
                    break
                strikes_, beat_ms = gmd.strikes_of(os.path.join(d, "t.mid"))
                out.append((st, gmd.quantise(strikes_, beat_ms, 0.5), (r + 1) * m))
    return out


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 10
    split = sys.argv[sys.argv.index("--split") + 1] if "--split" in sys.argv else "train"
    args = [a for a in args if a not in (str(runs), split)]
    if len(args) not in (1, 3):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        sys.exit(2)
    h = figures(human(args[0], split))
    d = None
    if len(args) == 3:
        styles = [s for s in h if s != "pooled"]
        made = drumdice(os.path.abspath(args[1]), os.path.abspath(args[2]), styles, runs)
        # With --inside, only the fills drumdice plays inside its blocks, not each block's own.
        d = figures(made, (lambda i, block: i % block == block - 1) if "--inside" in sys.argv else None)
    print("span: sixteenths from where the fill leaves its groove to the measure's end, percentiles 10/25/50/75/90;"
          " kept_before: likeness to its groove before it leaves; keeper_on: time-keeper's strikes during it over"
          " its groove's; kick per beat during it and in its groove there; busier: strikes over the groove"
          " measures around; before_*: the measure before the fill against the others")
    for name in sorted(h, key=lambda k: (k == "pooled", k)):
        show(name, h[name], d.get(name, {}) if d is not None else None)


if __name__ == "__main__":
    main()
