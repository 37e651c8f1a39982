#!/usr/bin/python3
"""Measures drumdice's styled grooves beside the Groove MIDI Dataset's held-out drumming.

usage: /usr/bin/python3 scripts/grooves/measure.py BUILD KIT GMD_FOLDER [--split validation] [--styles a,b]
                                                     [--runs N] [--fills] [--toms D]
Makes tracks in each style (densities from 20 to 80, or the toms' at D, tempos from 70 to 140, phrases of one or two measures),
reads their MIDI files and the split's 4/4 grooves (with --fills, the fill passages against drumdice's fill
blocks' last measures, and in rock at toms' density 50 where the fills' first toms fall and whether each track
ends on its closing hit), and prints per style: strikes a measure per voice, the share off the eighths, velocity
and timing, how often kick, accented snare and hi-hat repeat from one measure to the next, the drift of
timing; then how well two kinds of classifier, cross-validated with each performance and each track wholly in
one fold, tell the two sides apart (0.5: not at all).
"""
import collections
import os

# The classifiers' thread pools, held to a few cores: on a shared machine more only wait on each other.
os.environ.setdefault("OMP_NUM_THREADS", "2")
import random  # noqa: E402
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gmd  # noqa: E402
import derive_tables  # noqa: E402

# General MIDI keys (drumdice's and the TD-11's) to the groups the figures are given for.
GROUP = {36: "kick", 35: "kick", 38: "snare", 40: "snare", 37: "snare", 42: "hat", 22: "hat", 44: "hat",
         46: "hat", 26: "hat", 48: "toms", 50: "toms", 45: "toms", 47: "toms", 43: "toms", 58: "toms", 41: "toms",
         49: "crash", 55: "crash", 57: "crash", 52: "crash", 51: "ride", 59: "ride", 53: "ride"}
GROUPS = ["kick", "snare", "hat", "toms", "crash", "ride"]
ACCENT = 90  # a snare strike at this velocity or over is an accent, for the repeat figures


def measures_of(path, keep=None, partial=False):
    """Per measure of 4/4 on the straight sixteenth grid: {group: [(step, velocity, offset_ms)]}."""
    strikes, beat_ms = gmd.strikes_of(path)
    events = [(pos, GROUP[key], vel) for pos, key, vel in strikes if key in GROUP]
    if not events:
        return []
    by = collections.defaultdict(lambda: collections.defaultdict(list))
    for pos, g, v in events:
        step = int(round(pos * 4))
        by[step // 16][g].append((step % 16, v, (pos - step / 4) * beat_ms))
    n = int(max(e[0] for e in events) // 4) + (1 if partial else 0)
    return [by.get(i, {}) for i in range(n) if by.get(i) and (keep is None or keep(i))]


def vector(m):
    x = []
    for g in GROUPS:
        hits = m.get(g, [])
        grid = np.zeros(16)
        vel = np.zeros(16)
        for s, v, _ in hits:
            grid[s] = 1
            vel[s] = max(vel[s], v / 127)
        offs = np.array([o for _, _, o in hits]) if hits else np.zeros(1)
        vels = np.array([v for _, v, _ in hits]) if hits else np.zeros(1)
        x += list(grid) + list(vel) + [len(hits), vels.mean(), vels.std(), offs.mean(), offs.std()]
    return x


GRID_COLUMNS = [g * 37 + s for g in range(len(GROUPS)) for s in range(16)]


def human(root, split, styles, fills):
    out = collections.defaultdict(list)  # style -> [(file, measures)]
    for row in gmd.rows(root, split, "fill" if fills else "beat"):
        for st in derive_tables.styles_of(row["style"]):
            if st in styles:
                ms = measures_of(os.path.join(root, row["midi_filename"]), partial=fills)
                if fills:
                    ms = ms[-1:]
                if ms:
                    out[st].append((row["midi_filename"], ms))
    return out


def drumdice(build, kit, styles, runs, fills, toms=None):
    rng = random.Random(7)
    out = collections.defaultdict(list)
    with tempfile.TemporaryDirectory() as d:
        for st in styles:
            for k in range(runs):
                m, r, c = rng.choice([1, 2]), rng.choice([2, 3]), 2
                bpm = rng.randint(70, 140)
                dens = [rng.randint(20, 80) for _ in range(4)]
                if toms is not None:
                    dens[1] = toms
                ans = f"t\n{bpm} {m} {r} {c} {' '.join(map(str, dens))}\n".encode()
                p = subprocess.run([os.path.join(build, "drumdice"), "--kit", kit, "--seed", str(50000 + k),
                                    "--cymbals", "--midi", "--style", st], input=ans, cwd=d, capture_output=True)
                if p.returncode != 0:
                    print(f"measure: drumdice failed for {st}: {p.stderr.decode()[-300:]}", file=sys.stderr)
                    break
                block = (r + 1) * m
                keep = (lambda i: i % block == block - 1) if fills else (lambda i: i % block < r * m)
                out[st].append((f"{st}{k}", measures_of(os.path.join(d, "t.mid"), keep, partial=fills)))
    return out


def fill_starts(build, kit, style, runs, toms=50):
    """At a toms' density, the sixteenth (1 to 16) of each fill's first tom in drumdice's fill blocks' last
    measures, and of the tracks, how many end on their closing hit: the kick and the crash together on the
    downbeat after the last fill, the last strikes of the track."""
    starts, closed = [], 0
    with tempfile.TemporaryDirectory() as d:
        for k in range(runs):
            m, r, c = 1 + k % 2, 2, 2
            ans = f"t\n{100 + k} {m} {r} {c} 50 {toms} 50 50\n".encode()
            p = subprocess.run([os.path.join(build, "drumdice"), "--kit", kit, "--seed", str(60000 + k), "--cymbals",
                                "--midi", "--style", style], input=ans, cwd=d, capture_output=True)
            if p.returncode != 0:
                break
            block = (r + 1) * m
            ms = measures_of(os.path.join(d, "t.mid"), partial=True)
            for i in range(block - 1, c * block, block):
                toms_at = sorted(s for s, _, _ in ms[i].get("toms", [])) if i < len(ms) else []
                if toms_at:
                    starts.append(toms_at[0] + 1)
            # The strikes on or after the track's last downbeat (a strike ahead of the grid rounds onto it).
            strikes, _ = gmd.strikes_of(os.path.join(d, "t.mid"))
            end = {(round(pos * 4), GROUP.get(key)) for pos, key, _ in strikes if round(pos * 4) >= c * block * 16}
            closed += end == {(c * block * 16, "kick"), (c * block * 16, "crash")}
    return starts, closed


def figures(perfs):
    ms = [m for _, mm in perfs for m in mm]
    n = max(len(ms), 1)
    row = {}
    for g in GROUPS:
        hits = [h for m in ms for h in m.get(g, [])]
        vels = np.array([v for _, v, _ in hits]) if hits else np.zeros(1)
        offs = np.array([o for _, _, o in hits]) if hits else np.zeros(1)
        row[g] = (len(hits) / n, sum(1 for s, _, _ in hits if s % 2) / max(len(hits), 1), vels.mean(), vels.std(),
                  offs.std())
    # Repeats from one measure to the next, within a performance.
    rep = collections.Counter()
    pairs = 0
    for _, mm in perfs:
        for a, b in zip(mm, mm[1:]):
            pairs += 1
            for g, pick in (("kick", None), ("snare", ACCENT), ("hat", None)):
                sa = {s for s, v, _ in a.get(g, []) if pick is None or v >= pick}
                sb = {s for s, v, _ in b.get(g, []) if pick is None or v >= pick}
                rep[g] += sa == sb
    # Timing drift: lag-one correlation of successive offsets, within a voice and across the kit.
    within, across = [[], []], [[], []]
    for _, mm in perfs:
        seq = []
        for i, m in enumerate(mm):
            for g in GROUPS:
                for s, _, o in m.get(g, []):
                    seq.append((i * 16 + s, g, o))
        seq.sort()
        for a, b in zip(seq, seq[1:]):
            across[0].append(a[2])
            across[1].append(b[2])
        for g in GROUPS:
            mine = [o for _, gg, o in seq if gg == g]
            within[0] += mine[:-1]
            within[1] += mine[1:]
    corr = lambda p: float(np.corrcoef(p[0], p[1])[0, 1]) if len(p[0]) > 10 else 0.0  # noqa: E731
    return row, {g: rep[g] / max(pairs, 1) for g in ("kick", "snare", "hat")}, corr(within), corr(across), len(ms)


def judge(hs, ds):
    from sklearn.ensemble import HistGradientBoostingClassifier, RandomForestClassifier
    from sklearn.model_selection import GroupKFold, cross_val_score
    rng = np.random.default_rng(1)
    X, y, groups = [], [], []
    for st in hs:
        h = [(m, f) for f, mm in hs[st] for m in mm]
        d = [(m, f) for f, mm in ds.get(st, []) for m in mm]
        k = min(len(h), len(d), 300)
        if k < 20:
            continue
        for side, pool in ((0, h), (1, d)):
            for i in rng.choice(len(pool), k, replace=False):
                X.append(vector(pool[i][0]))
                y.append(side)
                groups.append(f"{side} {pool[i][1]}")
    if not X:
        return None
    X, y = np.array(X), np.array(y)
    cv = GroupKFold(n_splits=5)
    forest = RandomForestClassifier(n_estimators=200, random_state=1, n_jobs=2)
    boost = HistGradientBoostingClassifier(random_state=1)
    out = {}
    for name, model in (("forest", forest), ("boosting", boost)):
        out[name] = (cross_val_score(model, X, y, cv=cv, groups=groups).mean(),
                     cross_val_score(model, X[:, GRID_COLUMNS], y, cv=cv, groups=groups).mean())
    forest.fit(X, y)
    names = [f"{g} {kind}" for g in GROUPS for kind in
             [f"grid{s}" for s in range(16)] + [f"vel{s}" for s in range(16)] + ["count", "vmean", "vsd", "tmean",
                                                                                  "tsd"]]
    top = sorted(zip(forest.feature_importances_, names), reverse=True)[:8]
    out["tells"] = ", ".join(f"{n} {v:.2f}" for v, n in top)
    return out


def main():
    build, kit, root = sys.argv[1:4]
    arg = lambda name, default: sys.argv[sys.argv.index(name) + 1] if name in sys.argv else default  # noqa: E731
    split = arg("--split", "validation")
    styles = arg("--styles", ",".join(derive_tables.STYLES)).split(",")
    runs = int(arg("--runs", "14"))
    fills = "--fills" in sys.argv
    hs = human(root, split, styles, fills)
    toms = int(arg("--toms", "-1"))
    ds = drumdice(build, kit, [s for s in styles if s in hs], runs, fills, toms if toms >= 0 else None)
    print("| side | measures | kick | snare | hat | toms | ride | repeats kick / snare accents / hat | drift within / across |")
    print("|---|---|---|---|---|---|---|---|---|")
    for st in sorted(ds):
        for side, perfs in (("human", hs[st]), ("drumdice", ds[st])):
            row, rep, within, across, n = figures(perfs)
            cells = [f"{row[g][0]:.1f}, {row[g][1]:.0%} off, v{row[g][2]:.0f}±{row[g][3]:.0f}, t±{row[g][4]:.0f}"
                     for g in ("kick", "snare", "hat", "toms", "ride")]
            print(f"| {side} {st} | {n} | " + " | ".join(cells) +
                  f" | {rep['kick']:.2f} / {rep['snare']:.2f} / {rep['hat']:.2f} | {within:.2f} / {across:.2f} |")
    for st in sorted(ds):
        r = judge({st: hs[st]}, ds)
        if r:
            print(f"{st}: forest {r['forest'][0]:.2f} ({r['forest'][1]:.2f} places alone), boosting "
                  f"{r['boosting'][0]:.2f} ({r['boosting'][1]:.2f}); tells: {r['tells']}")
    if fills and "rock" in ds:
        starts, closed = fill_starts(build, kit, "rock", runs)
        print(f"rock at toms density 50: the median fill's first tom on sixteenth {np.median(starts):.0f} of "
              f"{len(starts)} fills; {closed} of {runs} tracks end on their closing hit")
    # The validation split holds a handful of fills a style, too few to judge a style alone: the fills are
    # judged with every style's pooled.
    if fills:
        r = judge({"all": [p for st in ds for p in hs[st]]}, {"all": [p for st in ds for p in ds[st]]})
    else:
        r = judge({st: hs[st] for st in ds}, ds)
    if r:
        print(f"pooled: forest {r['forest'][0]:.2f} ({r['forest'][1]:.2f} places alone), boosting "
              f"{r['boosting'][0]:.2f} ({r['boosting'][1]:.2f}); tells: {r['tells']}")


if __name__ == "__main__":
    try:
        main()
    except gmd.DataError as e:
        gmd.note(str(e))
        sys.exit(1)
