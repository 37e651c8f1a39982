#!/usr/bin/python3
"""Derives drumdice's style tables from the Groove MIDI Dataset's train split and writes them as C++ source.

usage: /usr/bin/python3 scripts/grooves/derive_tables.py GMD_FOLDER [OUTPUT.cpp]
(Debian's python3 with python3-mido and python3-numpy; OUTPUT defaults to src/styles/style_tables.cpp.)

What is kept are statistics, never a performance: per style a mixture of groove families (each a chance of a
strike per part and sixteenth, with the velocities there), the timing of each part and sixteenth, the measures'
strike counts at their percentiles, how often a part repeats from one measure to the next, and how a drummer's
timing and velocity drift from strike to strike. The same data gives the same file, byte for byte.
"""
import collections
import os
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gmd  # noqa: E402

# drumdice's styles and the data styles each is learned from: a genre takes every style of the data under it.
# A style is kept when the train split has at least MIN_MEASURES measures of it.
STYLES = ["rock", "halftime", "disco", "funk", "shuffle", "soul", "hiphop", "jazz", "latin", "reggae", "pop",
          "punk", "afrobeat", "afrocuban", "neworleans", "country"]
MIN_MEASURES = 90
# A style plays fills learned from its own fill passages where the train split has at least MIN_FILLS of them,
# else the fills of every style pooled. A fill family stands for FILLS_PER_FAMILY passages, and a style has at
# most MAX_FILL_FAMILIES: the passages are short (a measure each), and few.
MIN_FILLS = 25
# A family's chances borrow the style's by so many performances' worth: see family_chances.
FAMILY_SHRINK = 1.0
# A place's persistence and recurrence from measure to measure borrow its part's by so much variance (a place
# struck in half the measures adds a quarter a measure): a place seldom struck holds to its part's figures.
PERSISTENCE_SHRINK = 5.0
FILLS_PER_FAMILY = 20
MAX_FILL_FAMILIES = 4


def styles_of(data_style):
    genre = data_style.split("/")[0]
    out = []
    if "shuffle" in data_style:
        out.append("shuffle")
    elif data_style == "rock/halftime":
        out.append("halftime")
    elif genre == "rock":
        out.append("rock")
    if data_style == "dance/disco":
        out.append("disco")
    if genre in STYLES and genre not in ("rock",) and "shuffle" not in data_style:
        out.append(genre)
    return out


C = len(gmd.CHANNELS)
S = gmd.STEPS
# How many strikes the style's own figure for a part and sixteenth stands for before it outweighs the
# figure of the part as a whole: a sixteenth that holds a handful of strikes borrows the rest.
SHRINK = 20.0
# The strikes of a part at their percentiles 0, 5, ..., 100.
PERCENTILES = list(range(0, 101, 5))
# The backbone (density 1): so many of the part's likeliest places, the hand's among the beats only.
BACKBONE = {gmd.KICK: 1, gmd.SNARE: 2, gmd.HAT: 4, gmd.RIDE: 4, gmd.PEDAL: 2}
# The style's backbone on a drum: its places struck in half the measures, or in this share of the likeliest
# place's, and in this share of the measures at the least.
BACKBONE_NEARLY = 0.8
BACKBONE_LEAST = 0.3
# A measure keeps time where one of these strikes TIME_STRIKES times or more: the hi-hat, the ride, the pedal.
TIME_PARTS = [gmd.HAT, gmd.RIDE, gmd.PEDAL]
TIME_STRIKES = 4
# No strike is played below this percentile of its part's velocities in the data, and no crash or landing kick
# below it of the data's downbeat crashes: a quieter one is not heard in a mix.
FLOOR_PERCENTILE = 2
# A share of crashes of the style's own where it rests on so many cases (downbeats or crashes), else every style's.
MIN_CRASH_CASES = 20
# The voices whose strike counts a density steers, each the union of its parts.
DENSITY_VOICES = [[gmd.KICK], [gmd.SNARE, gmd.GHOST], [gmd.HAT], [gmd.RIDE], [gmd.PEDAL],
                  [gmd.TOM1, gmd.TOM2, gmd.FLOOR]]


def grids(measures):
    """The strikes of each measure as a (channel, step) matrix of 0 and 1."""
    x = np.zeros((len(measures), C, S))
    for i, m in enumerate(measures):
        for s, parts in m.items():
            for ch in parts:
                if isinstance(ch, int):
                    x[i, ch, s] = 1
    return x


def fit_mixture(x, k, seed):
    """A mixture of k Bernoulli families over the measures' strikes, by EM from a k-means++ start: the
    families' weights and chances, each measure's likeliest family and its share in every family."""
    n = len(x)
    flat = x.reshape(n, -1)
    rng = np.random.default_rng(seed)
    centres = [flat[rng.integers(n)]]
    for _ in range(1, k):
        d = np.min([((flat - c) ** 2).sum(1) for c in centres], axis=0)
        centres.append(flat[rng.choice(n, p=d / d.sum())] if d.sum() > 0 else flat[rng.integers(n)])
    p = np.clip(np.array(centres) * 0.8 + flat.mean(0) * 0.2, 0.02, 0.98)
    w = np.full(k, 1.0 / k)
    for _ in range(200):
        logp = flat @ np.log(p).T + (1 - flat) @ np.log(1 - p).T + np.log(w)
        logp -= logp.max(1, keepdims=True)
        r = np.exp(logp)
        r /= r.sum(1, keepdims=True)
        nk = r.sum(0) + 1e-9
        w = nk / n
        p = np.clip((r.T @ flat + 0.5) / (nk[:, None] + 1.0), 0.001, 0.999)
    order = np.argsort(-w, kind="stable")
    return w[order], p[order].reshape(k, C, S), r[:, order].argmax(1), r[:, order]


def shrunk(values_by_key, parent):
    """Mean and spread of each key's values, drawn toward the parent's by SHRINK strikes."""
    out = {}
    for key, vals in values_by_key.items():
        v = np.array(vals, dtype=float)
        n = len(v)
        pm, ps = parent
        mean = (v.sum() + SHRINK * pm) / (n + SHRINK)
        var = (((v - mean) ** 2).sum() + SHRINK * ps * ps) / (n + SHRINK)
        out[key] = (mean, float(np.sqrt(var)))
    return out


def lag_one(seqs):
    """The lag-one correlation of successive values, pooled over sequences of standardised residuals."""
    a, b = [], []
    for s in seqs:
        a += s[:-1]
        b += s[1:]
    return correlation(a, b)


def measure_drift(means, seqs):
    """A part's velocities about its level, read as a slow drift under each strike's own scatter, from how its
    measures' mean residuals (means: per performance, each measure's, None where silent) correlate one and
    eight measures apart: a drummer's level wanders over a performance but hardly from one measure to the
    next, and a strike a measure on, at its place, repeats the measure's dynamics (velocity_repeat) rather than
    drifting. The drift's correlation per measure from the two lags, its share of a strike's variance from
    the lag-one correlation of means over the strikes a measure (n): corr = w rho / (w + (1 - w) / n); and
    its correlation from one strike to the next, rho per measure to the 1/n. Where the means do not
    correlate beyond chance, none: each strike's own scatter."""
    def lag(k):
        a, b = [], []
        for seq in means:
            for x, y in zip(seq, seq[k:]):
                if x is not None and y is not None:
                    a.append(x)
                    b.append(y)
        return correlation(a, b), len(a)
    (c1, pairs), (c8, _) = lag(1), lag(8)
    n = max(sum(len(seq) for seq in seqs) / max(sum(sum(v is not None for v in seq) for seq in means), 1), 1.0)
    spread = float(np.std([v for seq in means for v in seq if v is not None] or [0.0]))
    # Means that hardly vary (under a hundredth of a spread), or correlate no more than chance gives (two
    # standard errors), read no wandering level: each strike scatters on its own about the level.
    if spread < 0.01 or c1 <= 2.0 / np.sqrt(max(pairs, 1)) or c8 <= 0:
        return 0.0, 0.0
    rho_m = float(np.clip((c8 / c1) ** (1.0 / 7.0), c1, 0.999))
    q = min(c1 / rho_m, 0.999)
    share = float(np.clip((q / n) / (1.0 - q + q / n), 0.0, 1.0))
    return float(min(rho_m ** (1.0 / n), 0.999)), share


def level_share(seqs):
    """The share of the variance of a part's velocity residuals that lies between performances (each
    performance's mean, less what its strikes' scatter gives by chance), at most 0.9."""
    seqs = [np.array(s, float) for s in seqs if len(s) >= 2]
    if len(seqs) < 2:
        return 0.0
    pooled = np.concatenate(seqs)
    total = float(np.var(pooled))
    within = float(np.mean(np.concatenate([s - s.mean() for s in seqs]) ** 2))
    if total <= 0:
        return 0.0
    means = np.array([s.mean() for s in seqs])
    weights = np.array([len(s) for s in seqs], float)
    between = float(np.average((means - pooled.mean()) ** 2, weights=weights)) - within / float(np.mean(weights))
    return float(np.clip(between / total, 0.0, 0.9))


def correlation(a, b):
    """Pearson's correlation, 0 where there are too few values or one side does not vary."""
    if len(a) < 10 or np.std(a) == 0 or np.std(b) == 0:
        return 0.0
    return float(np.corrcoef(a, b)[0, 1])


def aligned(perfs):
    """Each performance read from the beat (of four) that makes it agree best with the style's others: a
    consensus of where the parts strike, made again from the chosen readings until no reading changes."""
    readings = [[gmd.rotated(ms, r) for r in range(4)] for _, _, ms in perfs]
    profiles = [[grids(ms).mean(0) if ms else np.zeros((C, S)) for ms in rs] for rs in readings]
    sizes = [len(rs[0]) for rs in readings]
    chosen = [0] * len(perfs)
    for _ in range(10):
        consensus = sum(sizes[i] * profiles[i][chosen[i]] for i in range(len(perfs)))
        again = [int(np.argmax([(profiles[i][r] * consensus).sum() for r in range(4)])) for i in range(len(perfs))]
        if again == chosen:
            break
        chosen = again
    return [(d, ratio, readings[i][chosen[i]]) for i, (d, ratio, _) in enumerate(perfs)]


def step_figures(by_step, empty):
    """Mean and spread of each (part, sixteenth)'s values, drawn toward the part's (empty where it has none)."""
    out = {}
    for ch in range(C):
        v = [x for (c, s), vals in by_step.items() if c == ch for x in vals] or [empty]
        out.update(shrunk({key: vals for key, vals in by_step.items() if key[0] == ch},
                          (float(np.mean(v)), float(np.std(v)) if len(v) > 1 else 10.0)))
    return out


def velocities(measures, family):
    """Velocities: per family, part and sixteenth, drawn toward the part and sixteenth over all families, and
    that toward the part. Gives the part and sixteenth's (mean, spread) and the family's."""
    vel_all = collections.defaultdict(list)
    vel_fam = collections.defaultdict(list)
    for i, m in enumerate(measures):
        for s, parts in m.items():
            for ch, hit in parts.items():
                if ch == gmd.CRASH:
                    continue
                vel_all[(ch, s)].append(hit[0])
                vel_fam[(family[i], ch, s)].append(hit[0])
    step_vel = step_figures(vel_all, 90.0)
    fam_vel = {}
    for (f, ch, s), vals in vel_fam.items():
        fam_vel.update({(f, ch, s): v for v in shrunk({0: vals}, step_vel[(ch, s)]).values()})
    return step_vel, fam_vel


def fill_measure(ms):
    """The measure of a fill passage that holds its fill: the last, or the one before it where the last strikes
    only on its first beat (the downbeat the fill leads into)."""
    if len(ms) > 1 and all(s < 4 for s in ms[-1]):
        return ms[-2]
    return ms[-1] if ms else None


def fill_passages(root, split):
    """(drumdice's styles, fill measure) of every 4/4 fill passage of the split, on its own swing's grid."""
    for row in gmd.rows(root, split, "fill"):
        strikes, beat_ms = gmd.strikes_of(os.path.join(root, row["midi_filename"]))
        if not strikes:
            continue
        m = fill_measure(gmd.quantise(strikes, beat_ms, gmd.file_swing(strikes), partial=True))
        if m:
            yield styles_of(row["style"]), m


def derive_fills(name, measures):
    """A mixture of fill families over the fill measures, with their velocities."""
    x = grids(measures)
    k = int(np.clip(len(measures) // FILLS_PER_FAMILY, 1, MAX_FILL_FAMILIES))
    w, p, family, shares = fit_mixture(x, k, seed=sum(map(ord, name)))
    # How often a family's passages play a part at all: a fill either leaves the hi-hat, the ride or the
    # kick out or plays it a few times, which strike-by-strike chances alone would spread over every fill.
    # Smoothed as the chances are, so that no chance exceeds its part's.
    plays = x.max(2)
    presence = (shares.T @ plays + 0.5) / (shares.sum(0)[:, None] + 1e-9 + 1.0)
    step_vel, fam_vel = velocities(measures, family)
    # How long the fills are, at their percentiles: the sixteenths from a passage's first strike to the
    # measure's end (most passages are fills from their first strike, most leading with the snare), and
    # from its first tom (the toms come in later).
    toms = x[:, [gmd.TOM1, gmd.TOM2, gmd.FLOOR]].max(1)
    lengths = [S - int(np.argmax(t)) for t in toms if t.any()] or [S]
    played = x.max(1)
    spans = [S - int(np.argmax(h)) for h in played if h.any()] or [S]
    # Where the fills' strikes lie against the grid, per part and sixteenth.
    off = collections.defaultdict(list)
    for m in measures:
        for s, parts in m.items():
            for ch, hit in parts.items():
                if ch != gmd.CRASH:
                    off[(ch, s)].append(hit[1])
    step_off = step_figures(off, 0.0)
    # Drift within a fill: a drummer plays a fill at a level and a push of its own, so a part's successive
    # strikes in a passage agree more than in a groove. The lag-one correlation of the residuals.
    vel_seq, off_seq = collections.defaultdict(list), collections.defaultdict(list)
    for i, m in enumerate(measures):
        vs, os_ = collections.defaultdict(list), collections.defaultdict(list)
        for s in sorted(m):
            for ch, hit in m[s].items():
                if ch == gmd.CRASH:
                    continue
                mv, sv = fam_vel.get((family[i], ch, s), step_vel[(ch, s)])
                mo, so = step_off[(ch, s)]
                vs[ch].append((hit[0] - mv) / max(sv, 1.0))
                os_[ch].append((hit[1] - mo) / max(so, 1.0))
        for ch in vs:
            vel_seq[ch].append(vs[ch])
            off_seq[ch].append(os_[ch])
    drift = [[float(np.clip(lag_one(seqs[ch]), 0.0, 0.95)) for ch in range(C)] for seqs in (vel_seq, off_seq)]
    return {"name": name, "fills": len(measures), "weights": w, "chance": p, "presence": presence, "fam_vel": fam_vel,
            "step_vel": step_vel, "lengths": [float(q) for q in np.percentile(lengths, PERCENTILES)],
            "spans": [float(q) for q in np.percentile(spans, PERCENTILES)],
            "step_off": step_off, "velocity_drift": drift[0], "timing_drift": drift[1]}


def per_performance(perfs, *rows):
    """Each performance's rows of each array given (a row per measure, in the performances' order), in turn:
    the measures' strikes (as grids gives them), their families, their shares in each family."""
    i = 0
    for _, _, ms in perfs:
        yield tuple(r[i:i + len(ms)] for r in rows)
        i += len(ms)


def family_chances(p, shares, perfs, x):
    """The chances a family plays at: its own, drawn toward the style's by FAMILY_SHRINK performances' worth
    over the performances it stands for (as many as its measures' shares spread over, counted as
    (sum r)^2 / sum r^2 of their shares a performance). A family that one drummer's performance fills would
    otherwise play that performance's measure note for note."""
    r = np.array([mine.sum(0) for (mine,) in per_performance(perfs, shares)])
    stands_for = r.sum(0) ** 2 / np.maximum((r ** 2).sum(0), 1e-12)
    style = x.mean(0)
    weight = (stands_for / (stands_for + FAMILY_SHRINK))[:, None, None]
    return weight * p + (1 - weight) * style


def groove_fill_figures(name, found, fallback):
    """The spans and busyness of a style's fills inside its grooves (found, groove_fills.learned's), the spans at
    the percentiles the tables keep; fallback's (the fill passages') lengths where found has none."""
    def share(kept):
        return kept[0] / kept[1] if kept[1] else 0.0
    return {"name": name, "fills": found["fills"], "from": f"{found['performances']} performances",
            "spans": [float(q) for q in np.percentile(found["spans"] or [S], PERCENTILES)],
            "lengths": ([float(q) for q in np.percentile(found["lengths"], PERCENTILES)] if found["lengths"]
                        else list(fallback["lengths"])),
            "rates": {k: share(v) for k, v in found["rates"].items()}}


def groove_fill_tables(tables, by_style, fills):
    """Where and how the drummers break into their fills inside a groove performance (not the fill passages,
    in which they were asked for a fill and mostly play the whole measure): per style with MIN_FILLS fills
    or more, and of every style's pooled."""
    import groove_fills  # noqa: E402 (it reads fills as derive_fill_gaps finds them, which reads this module)
    found, pooled = {}, {"fills": 0, "spans": [], "lengths": [], "performances": 0,
                         "rates": {k: [0, 0] for k in ("snare", "toms")}}
    for t in tables:
        perfs = aligned(by_style.get(t["name"], []))
        f = groove_fills.learned([ms for _, _, ms in perfs])
        f["performances"] = len(perfs)
        found[t["name"]] = f
        for k in ("fills", "performances"):
            pooled[k] += f[k]
        for k in ("spans", "lengths"):
            pooled[k] += f[k]
        for k, v in f["rates"].items():
            pooled["rates"][k] = [a + b for a, b in zip(pooled["rates"][k], v)]
    out = {"groove_pooled": None, "groove_own": {}}
    if fills["pooled"]:
        out["groove_pooled"] = groove_fill_figures("pooled", pooled, fills["pooled"])
    for t in tables:
        f = found[t["name"]]
        if f["fills"] >= MIN_FILLS and (fills["own"].get(t["name"]) or fills["pooled"]):
            out["groove_own"][t["name"]] = groove_fill_figures(t["name"], f, fills["own"].get(t["name"]) or
                                                               fills["pooled"])
    return out


def derive(name, perfs):
    perfs = aligned(perfs)
    measures = [m for _, _, ms in perfs for m in ms]
    x = grids(measures)
    n = len(measures)
    k = int(np.clip(n // 60, 2, 12))
    w, p, family, shares = fit_mixture(x, k, seed=sum(map(ord, name)))
    played = family_chances(p, shares, perfs, x)

    step_vel, fam_vel = velocities(measures, family)
    off = collections.defaultdict(list)
    opens = np.zeros((k, S, 2))  # per family and sixteenth: the hi-hat's strikes, and its open ones
    crashes = []
    for m, f in zip(measures, family):
        for s, parts in m.items():
            for ch, hit in parts.items():
                vel, offset, is_open = hit
                if ch == gmd.CRASH:
                    crashes.append(vel)
                    continue
                off[(ch, s)].append(offset)
                if ch == gmd.HAT:
                    opens[f, s, 0] += 1
                    opens[f, s, 1] += is_open
    step_off = step_figures(off, 0.0)

    # Drift: residuals of velocity and timing from their place's figures, strike after strike.
    vel_seq = collections.defaultdict(list)
    off_seq = collections.defaultdict(list)
    kit_pairs = collections.defaultdict(lambda: [[], []])  # step gap -> residual pairs across parts
    same_gaps = collections.defaultdict(list)
    same_pairs = collections.defaultdict(lambda: [[], []])
    repeat_pairs = collections.defaultdict(lambda: [[], []])  # part -> residuals at a place, a measure apart
    measure_means = collections.defaultdict(list)  # part -> per performance, its measures' mean residuals
    i = 0
    for _, _, ms in perfs:
        vs = collections.defaultdict(list)
        os_ = collections.defaultdict(list)
        kit = []
        last_step = {}
        placed = {}
        for mi, m in enumerate(ms):
            f = family[i]
            i += 1
            for s in sorted(m):
                for ch, hit in sorted((c, h) for c, h in m[s].items() if c != gmd.CRASH):
                    vel, offset = hit[0], hit[1]
                    mv, sv = fam_vel.get((f, ch, s), step_vel[(ch, s)])
                    mo, so = step_off[(ch, s)]
                    rv = (vel - mv) / max(sv, 1.0)
                    ro = (offset - mo) / max(so, 1.0)
                    vs[ch].append(rv)
                    placed[(mi, s, ch)] = rv
                    t = mi * S + s
                    if ch in last_step:
                        same_pairs[ch][0].append(os_[ch][-1])
                        same_pairs[ch][1].append(ro)
                        same_gaps[ch].append(t - last_step[ch])
                    os_[ch].append(ro)
                    last_step[ch] = t
                    kit.append((t, ch, ro))
        for ch in vs:
            vel_seq[ch].append(vs[ch])
        # Each part's level through the performance, and each measure's mean residual about it (None where
        # the part is silent).
        levels = {ch: float(np.mean(seq)) for ch, seq in vs.items()}
        by_measure = collections.defaultdict(lambda: collections.defaultdict(list))
        for (mi, s, ch), rv in placed.items():
            by_measure[ch][mi].append(rv)
        for ch, got in by_measure.items():
            measure_means[ch].append([float(np.mean(got[mi])) - levels[ch] if mi in got else None
                                      for mi in range(len(ms))])
        for (mi, s, ch), rv in placed.items():
            if (mi - 1, s, ch) in placed:
                level = levels[ch]
                repeat_pairs[ch][0].append(placed[(mi - 1, s, ch)] - level)
                repeat_pairs[ch][1].append(rv - level)
        for a, b in zip(kit, kit[1:]):
            if a[1] != b[1] and b[0] - a[0] <= 4:
                kit_pairs[b[0] - a[0]][0].append(a[2])
                kit_pairs[b[0] - a[0]][1].append(b[2])
    # A drummer plays each part at a level of their own through a performance, and drifts around it: the
    # share of the residuals' variance between performances, and the lag-one correlation within one,
    # about its level.
    vel_level = [level_share(vel_seq[ch]) for ch in range(C)]
    # And a drummer repeats a measure's dynamics where they repeat its strikes: the correlation about
    # that level of a part's velocities at one place in measures that follow each other, beyond the drift's.
    # The slow drift carries a part's level from a strike to the one a measure later (its strikes a measure
    # apart) by some of that correlation already: the repeat keeps the rest.
    drifts = [measure_drift(measure_means[ch], vel_seq[ch]) for ch in range(C)]
    vel_rho = [d[0] for d in drifts]
    vel_drift_share = [d[1] for d in drifts]
    measures_played = max(sum(len(ms) for _, _, ms in perfs), 1)
    vel_repeat = []
    for ch in range(C):
        per_measure = max(sum(len(seq) for seq in vel_seq[ch]) / measures_played, 1.0)
        carried = vel_drift_share[ch] * vel_rho[ch] ** per_measure
        seen = correlation(*repeat_pairs[ch])
        vel_repeat.append(float(np.clip((seen - carried) / (1.0 - carried), 0.0, 0.95)) if carried < 1 else 0.0)

    def corr(pairs):
        return correlation(*pairs)

    # The kit's drift: corr = w2 * g^gap between different parts gap sixteenths apart, fitted by least squares.
    best = (0.0, 0.0, None)
    for w2 in np.linspace(0, 0.95, 20):
        for g in np.concatenate([np.linspace(0, 0.98, 50), [0.99, 0.995, 0.998]]):
            err = sum(len(kit_pairs[d][0]) * (corr(kit_pairs[d]) - w2 * g ** d) ** 2 for d in kit_pairs)
            if best[2] is None or err < best[2]:
                best = (float(w2), float(g), err)
    kit_share, kit_rho = best[0], best[1]
    # A part's own drift, from its successive strikes, less what the kit's explains.
    part_rho = []
    for ch in range(C):
        gaps = same_gaps[ch]
        c = corr(same_pairs[ch])
        shared = kit_share * float(np.mean([kit_rho ** d for d in gaps])) if gaps else 0.0
        part_rho.append(float(np.clip((c - shared) / (1 - kit_share), 0.0, 0.95)) if kit_share < 1 else 0.0)

    # Strike counts of the density voices, each the union of its parts.
    union = [x[:, parts].max(1) for parts in DENSITY_VOICES]
    counts = {v: u.sum(1) for v, u in enumerate(union)}
    # Per family, so that a density plays each family's own typical measure; a family of few measures
    # takes the style's.
    quantiles = {}
    for f in range(k):
        mine = family == f
        quantiles[f] = {ch: [float(q) for q in np.percentile(c[mine] if mine.sum() >= 10 else c, PERCENTILES)]
                        for ch, c in counts.items()}
    # Per family, a voice has a backbone only where the family plays it in most measures; of the hi-hat
    # and the ride, only the one it keeps time on.
    keepers = time_keepers(x, family, k)
    backbones = {}
    for f in range(k):
        mine = family == f if (family == f).sum() >= 10 else np.ones(n, dtype=bool)
        medians = [float(np.median(counts[v][mine])) for v in range(len(DENSITY_VOICES))]
        hat_v, ride_v = 2, 3
        backbone = []
        for v, parts in enumerate(DENSITY_VOICES):
            count = BACKBONE.get(parts[0], 0)
            if medians[v] < 1 or (v == hat_v and medians[ride_v] > medians[hat_v]) or (
                    v == ride_v and medians[hat_v] >= medians[ride_v]):
                count = 0
            chance = union[v][mine].mean(0)
            # The hi-hat and the ride keep time on the beats, the quarter notes; the kick, the snare
            # and the pedal strike where the family's drummers most often do (for most of rock's
            # families: the kick on 1, the snare on 2 and 4).
            places = [s for s in range(S) if v not in (2, 3) or s % 4 == 0]
            top = sorted(places, key=lambda s: (-chance[s], s))[:count]
            backbone.append(sum(1 << s for s in top if chance[s] > 0))
        backbones[f] = backbone

    # How often a measure is its last measure again, whole. And how a drummer's measures hang together
    # through a performance: at each place of each part, the correlation of its strikes (about their family's
    # chance) in measures two, four and eight apart, which hardly falls with the distance (a drummer varies a
    # groove of their own and comes back to it), and in measures that follow each other (not played again
    # whole), which is less where the groove is two measures long. A track draws a groove of its own (a
    # measure for each of its phrase's), each measure of it following on from the one before at the places'
    # persistence, and plays each measure as a variation of it that recurs with the drummers' correlation:
    # two variations of one measure correlate by the recurrence, the measures that follow each other by the
    # recurrence times the persistence, the lag-one correlation. Each drawn toward the part's over all its
    # places by PERSISTENCE_SHRINK measures' worth of variance.
    whole = 0
    pairs = 0
    sums = {lag: [np.zeros((C, S)) for _ in range(3)] for lag in (1, 2, 4, 8)}
    for g, fams in per_performance(perfs, x, family):
        for j in range(1, len(g)):
            pairs += 1
            whole += (g[j - 1] == g[j]).all()
        for lag, (num, var_a, var_b) in sums.items():
            for j in range(lag, len(g)):
                a, b = g[j - lag], g[j]
                if lag == 1 and (a == b).all():
                    continue
                ra, rb = a - p[fams[j]], b - p[fams[j]]
                num += ra * rb
                var_a += ra * ra
                var_b += rb * rb
    keep_whole = whole / max(pairs, 1)

    def place_correlations(lags):
        num = sum(sums[lag][0] for lag in lags)
        var_a = sum(sums[lag][1] for lag in lags)
        var_b = sum(sums[lag][2] for lag in lags)
        den = np.sqrt(var_a * var_b)
        part_den = np.sqrt(var_a.sum(1) * var_b.sum(1))
        part = np.where(part_den > 0, num.sum(1) / np.maximum(part_den, 1e-12), 0.0)
        return np.clip((num + PERSISTENCE_SHRINK * part[:, None]) / (den + PERSISTENCE_SHRINK), 0.0, 0.95)

    recurrence = place_correlations((2, 4, 8))
    following = place_correlations((1,))
    persistence = np.where(recurrence > 0, np.clip(following / np.maximum(recurrence, 1e-9), 0.0, 1.0), 0.0)
    # And a drummer plays a part's last measure again note for note more often than places that correlate
    # so give: of the measures not played again whole, the share in which a part is, beyond that chance.
    repeat, by_chance, rest = np.zeros(C), np.zeros(C), 0
    for g, fams in per_performance(perfs, x, family):
        for j in range(1, len(g)):
            a, b, pf = g[j - 1], g[j], p[fams[j]]
            if (a == b).all():
                continue
            rest += 1
            repeat += (a == b).all(1)
            by_chance += np.prod(np.where(a > 0, pf + following * (1 - pf), 1 - pf * (1 - following)), axis=1)
    repeat /= max(rest, 1)
    by_chance /= max(rest, 1)
    keep = np.clip((repeat - by_chance) / np.maximum(1 - by_chance, 1e-9), 0.0, 1.0)

    swing = float(np.median([ratio for _, ratio, _ in perfs]))
    rules = derive_rules(perfs, measures, x, family, k, counts, union, keepers)
    return {**rules,
        "name": name, "measures": n, "files": len(perfs), "drummers": len({drummer for drummer, _, _ in perfs}),
        "swing": 0.5 if swing < 0.54 else swing,
        "crash": (float(np.mean(crashes)), float(np.std(crashes))) if len(crashes) >= 10 else (110.0, 12.0),
        "weights": w, "chance": played, "fam_vel": fam_vel, "step_vel": step_vel, "step_off": step_off,
        "open": family_open_shares(opens), "quantiles": quantiles, "backbone": backbones,
        "recurrence": recurrence, "persistence": persistence, "keep_whole": keep_whole, "keep": keep, "vel_rho": vel_rho, "vel_level": vel_level, "vel_repeat": vel_repeat,
        "vel_drift_share": vel_drift_share,
        "kit_share": kit_share, "kit_rho": kit_rho,
        "part_rho": part_rho,
    }


def time_keepers(x, family, k):
    """Per family, the part it keeps time on (the hi-hat, the ride or the pedal: the one that strikes 4 times or
    more in the most of its measures, or the style's where the family keeps time in few of them), and whether
    its drummers keep time on both hands' cymbals at once in most of its measures."""
    keeps = {ch: x[:, ch].sum(1) >= TIME_STRIKES for ch in TIME_PARTS}
    style_keeper = max(TIME_PARTS, key=lambda ch: (keeps[ch].mean(), -ch))
    out = []
    for f in range(k):
        mine = family == f if (family == f).sum() >= 10 else np.ones(len(x), dtype=bool)
        share = {ch: keeps[ch][mine].mean() for ch in TIME_PARTS}
        keeper = max(TIME_PARTS, key=lambda ch: (share[ch], -ch))
        if share[keeper] < 0.2:
            keeper = style_keeper
        both = (keeps[gmd.HAT] & keeps[gmd.RIDE])[mine].mean() >= 0.5
        out.append((keeper, bool(both)))
    return out


def style_backbone(x):
    """What density 1 plays on the drums in every measure of the style: each of the kick's and the snare's
    accents' places that its drummers strike in half their measures or more, or nearly as often as the likeliest
    (BACKBONE_NEARLY of its share), never one struck in fewer than BACKBONE_LEAST of them; at most 4 a voice,
    the likeliest. None on a drum the style's drummers strike nowhere so often (jazz's snare, Latin's). The
    cymbals' come from the family: its time-keeper on the quarter notes."""
    backbone = []
    for v in range(len(DENSITY_VOICES)):
        if v not in (0, 1):
            backbone.append(0)
            continue
        # The snare's accents: its ghost notes are not a backbone.
        chance = x[:, gmd.KICK if v == 0 else gmd.SNARE].mean(0)
        top = float(chance.max())
        places = [s for s in range(S) if chance[s] >= BACKBONE_LEAST and
                  (chance[s] >= 0.5 or chance[s] >= BACKBONE_NEARLY * top)]
        places = sorted(places, key=lambda s: (-chance[s], s))[:4]
        backbone.append(sum(1 << s for s in places))
    return backbone


def crash_places(perfs):
    """Where the style's drummers crash: per performance, measure by measure, whether the downbeat holds a crash,
    after a measure that ends in a fill (3 tom strikes or more in its second half) and elsewhere; and the
    velocities of the downbeat crashes, and how many milliseconds each lands after the kick it strikes with."""
    after, elsewhere, velocities, after_kick = [0, 0], [0, 0], [], []
    for _, _, ms in perfs:
        for i, m in enumerate(ms):
            crash = gmd.CRASH in m.get(0, {})
            if crash:
                velocities.append(m[0][gmd.CRASH][0])
                if gmd.KICK in m[0]:
                    after_kick.append(m[0][gmd.CRASH][1] - m[0][gmd.KICK][1])
            if i == 0:
                continue
            into = after if ends_in_fill(ms[i - 1]) else elsewhere
            into[0] += crash
            into[1] += 1
    return after, elsewhere, velocities, after_kick


def ends_in_fill(m):
    """Whether a measure ends in a fill: its second half holds 3 tom strikes or more."""
    return sum(1 for s in m if s >= S // 2 for ch in m[s] if ch in (gmd.TOM1, gmd.TOM2, gmd.FLOOR)) >= 3


def open_hat_places(perfs):
    """How the hi-hat's open strikes hold their places from measure to measure: where the hi-hat strikes at a
    sixteenth in two measures that follow each other, how often it opens there again after opening, and how
    often it opens after a closed strike there."""
    again, anew = [0, 0], [0, 0]
    for _, _, ms in perfs:
        for before, m in zip(ms, ms[1:]):
            for s in m:
                if gmd.HAT in m[s] and gmd.HAT in before.get(s, {}):
                    into = again if before[s][gmd.HAT][2] else anew
                    into[0] += bool(m[s][gmd.HAT][2])
                    into[1] += 1
    return again, anew


def fills_within(perfs):
    """How often the style's drummers break into a fill in the course of a groove: of the measures after one
    that does not end in a fill and before the performance's last (which may end it as a block's fill
    does), those that end in one. A drummer's toms kept up through a groove count once, where they start."""
    fills = [0, 0]
    for _, _, ms in perfs:
        for i in range(1, len(ms) - 1):
            if not ends_in_fill(ms[i - 1]):
                fills[0] += ends_in_fill(ms[i])
                fills[1] += 1
    return fills


def derive_rules(perfs, measures, x, family, k, counts, union, keepers):
    """What a drummer of the style never does, and how often they crash: the floors of audible velocity,
    the time-keepers, the backbone, the crashes' places, as derive() hands them to the tables."""
    vels = collections.defaultdict(list)
    for m in measures:
        for parts in m.values():
            for ch, hit in parts.items():
                if ch != gmd.CRASH:
                    vels[ch].append(hit[0])
    floors = [float(np.percentile(vels[ch], FLOOR_PERCENTILE)) if len(vels[ch]) >= 20 else 1.0 for ch in range(C)]
    after, elsewhere, crash_vel, after_kick = crash_places(perfs)
    drift, drift_spread = busyness_drift(perfs)
    return {"busyness_drift": drift, "busyness_spread": drift_spread,"floors": floors, "time_keepers": keepers, "style_backbone": style_backbone(x),
            "crash_after": after, "crash_elsewhere": elsewhere, "downbeat_crashes": crash_vel,
            "crash_after_kick": after_kick,
            "fills_within": fills_within(perfs), "open_hat_places": open_hat_places(perfs)}


def busyness_drift(perfs):
    """How a drummer's busyness drifts from measure to measure: each measure's strikes as a percentile of the
    style's measures, less its performance's mean, read as a slow drift under a measure's own scatter (an
    AR(1) beside white noise, from the lag-one and lag-two correlations). Gives the drift's correlation from
    one measure to the next and its spread in percentile points."""
    series = [np.array([sum(1 for parts in m.values() for ch in parts if ch != gmd.CRASH) for m in ms], float)
              for _, _, ms in perfs if len(ms) >= 4]
    if not series:
        return 0.0, 0.0
    pooled = np.sort(np.concatenate(series))
    ranks = [100.0 * (np.searchsorted(pooled, c, "left") + np.searchsorted(pooled, c, "right")) / 2 / len(pooled)
             for c in series]
    centred = [r - r.mean() for r in ranks]
    r1 = correlation(list(np.concatenate([c[:-1] for c in centred])), list(np.concatenate([c[1:] for c in centred])))
    r2 = correlation(list(np.concatenate([c[:-2] for c in centred])), list(np.concatenate([c[2:] for c in centred])))
    if r1 <= 0:
        return 0.0, 0.0
    rho = float(np.clip(r2 / r1, 0.3, 0.95))
    spread = float(np.sqrt(min(1.0, r1 / rho) * np.var(np.concatenate(centred))))
    return rho, spread


def share_or_pooled(mine, pooled):
    """A share of the style's own where it rests on MIN_CRASH_CASES cases, else every style's."""
    return mine[0] / mine[1] if mine[1] >= MIN_CRASH_CASES else pooled[0] / max(pooled[1], 1)


def family_open_shares(opens):
    """Per family and sixteenth, the share of the hi-hat's strikes that are open, drawn toward the style's
    share there by SHRINK strikes: a family of few hat strikes opens as the style does."""
    style = opens.sum(0)
    out = []
    for f in range(len(opens)):
        row = []
        for s in range(S):
            whole = style[s, 1] / style[s, 0] if style[s, 0] else 0.0
            row.append((opens[f, s, 1] + SHRINK * whole) / (opens[f, s, 0] + SHRINK))
        out.append(row)
    return out


def byte(v):
    return int(np.clip(round(float(v)), 0, 255))


def fmt(v):
    assert np.isfinite(v), v
    return f"{float(v):.4f}f"


def write_family(o, t, f, wt):
    """A family's weight, then its chances of a strike and its velocities' means and spreads, per part and
    sixteenth."""
    o.append(f"    {{{fmt(wt)},")
    o.append("     {{")
    for ch in range(C):
        o.append("         {" + ", ".join(str(byte(t["chance"][f, ch, s] * 255)) for s in range(S)) + "},")
    o.append("     }},")
    for which in (0, 1):
        o.append("     {{")
        for ch in range(C):
            o.append("         {" + ", ".join(
                str(byte(t["fam_vel"].get((f, ch, s), t["step_vel"].get((ch, s), (90, 10)))[which]))
                for s in range(S)) + "},")
        o.append("     }},")


def write_offsets(o, step_off):
    """Timing: tenths of a millisecond, mean and spread per part and sixteenth."""
    for which in (0, 1):
        o.append("     {{")
        for ch in range(C):
            o.append("         {" + ", ".join(
                str(int(round(step_off.get((ch, s), (0.0, 10.0))[which] * 10))) for s in range(S)) + "},")
        o.append("     }},")


def write_fills(o, fills, what, groove, families=None):
    """A fill_tables: its families (written here unless families names another table's), the passages' spans,
    and the spans and busyness of the fills played inside the grooves (groove, as groove_fill_figures gives
    them)."""
    if families is None:
        o.append(f"// {what}: {fills['fills']} fill passages.")
        o.append(f"constexpr fill_family k_{fills['name']}_fills[] = {{")
        for f, wt in enumerate(fills["weights"]):
            write_family(o, fills, f, wt)
            o.append("     {" + ", ".join(str(byte(fills["presence"][f, ch] * 255)) for ch in range(C)) + "},")
            o.append("    },")
        o.append("};")
    name = groove["name"]
    o.append(f"// {what}'s fills inside its grooves: {groove['fills']} of them, from {groove['from']}.")
    o.append(f"constexpr fill_tables k_{name}_fill_tables = {{")
    o.append(f"    k_{families or fills['name']}_fills, {len(fills['weights'])},")
    o.append("    {" + ", ".join(fmt(q) for q in fills["spans"]) + "},")
    o.append("    {" + ", ".join(fmt(q) for q in fills["lengths"]) + "},")
    write_offsets(o, fills["step_off"])
    o.append("     {" + ", ".join(fmt(r) for r in fills["velocity_drift"]) + "},")
    o.append("     {" + ", ".join(fmt(r) for r in fills["timing_drift"]) + "},")
    o.append(f"     {fmt(groove['rates']['snare'])}, {fmt(groove['rates']['toms'])},")
    o.append("     {" + ", ".join(fmt(q) for q in groove["spans"]) + "},")
    o.append("     {" + ", ".join(fmt(q) for q in groove["lengths"]) + "}};")
    o.append("")


def write(tables, fills, out):
    o = []
    o.append("// The style tables, derived from the Groove MIDI Dataset's train split (Gillick, Roberts, Engel, Eck")
    o.append("// and Bamman, ICML 2019; CC BY 4.0) by scripts/grooves/derive_tables.py. Made by that program: do")
    o.append("// not edit by hand.")
    o.append('#include "styles/style_tables.h"')
    o.append("")
    o.append("namespace {")
    o.append("")
    for t in tables:
        ident = t["name"]
        plural = lambda n, word: f"{n} {word}" + ("" if n == 1 else "s")  # noqa: E731
        o.append(f"// {ident}: {plural(t['measures'], 'measure')}, {plural(t['files'], 'performance')}, "
                 f"{plural(t['drummers'], 'drummer')}.")
        o.append(f"constexpr groove_family k_{ident}_families[] = {{")
        for f, wt in enumerate(t["weights"]):
            write_family(o, t, f, wt)
            o.append("     {{")
            for v in range(len(DENSITY_VOICES)):
                o.append("         {" + ", ".join(fmt(q) for q in t["quantiles"][f][v]) + "},")
            o.append("     }},")
            o.append("     {" + ", ".join(f"0x{b:04x}" for b in t["backbone"][f]) + "},")
            o.append("     {" + ", ".join(str(byte(v * 255)) for v in t["open"][f]) + "},")
            keeper, both = t["time_keepers"][f]
            o.append(f"     {keeper}, {'true' if both else 'false'}}},")
        o.append("};")
        o.append("")
    # The fills: the pooled ones, then each style's own; a style whose passages are too few for families of
    # its own but whose grooves hold fills enough plays the pooled families at its own spans.
    if fills["pooled"]:
        write_fills(o, fills["pooled"], "every style", fills["groove_pooled"])
    for t in tables:
        groove = fills["groove_own"].get(t["name"])
        if t["name"] in fills["own"]:
            write_fills(o, fills["own"][t["name"]], t["name"], groove or dict(fills["groove_pooled"], name=t["name"],
                                                   **{"from": f"every style's {fills['groove_pooled']['from']}"}))
        elif groove and fills["pooled"]:
            write_fills(o, fills["pooled"], t["name"], groove, families="pooled")
    o.append("constexpr style_table kTables[] = {")
    for t in tables:
        ident = t["name"]
        o.append(f"    {{\"{ident}\", {fmt(t['swing'] * 100)},")
        o.append(f"     k_{ident}_families, {len(t['weights'])},")
        write_offsets(o, t["step_off"])
        o.append(f"     {fmt(t['keep_whole'])},")
        o.append("     {" + ", ".join(fmt(v) for v in t["keep"]) + "},")
        for which in ("persistence", "recurrence"):
            o.append("     {{")
            for ch in range(C):
                o.append("         {" + ", ".join(str(byte(t[which][ch, s] * 255)) for s in range(S)) + "},")
            o.append("     }},")
        o.append("     {" + ", ".join(fmt(v) for v in t["vel_rho"]) + "},")
        o.append(f"     {fmt(t['kit_share'])}, {fmt(t['kit_rho'])},")
        o.append(f"     {fmt(t['crash'][0])}, {fmt(t['crash'][1])},")
        o.append("     {" + ", ".join(fmt(v) for v in t["part_rho"]) + "},")
        mine = fills["own"].get(ident) or fills["pooled"]
        named = ident if ident in fills["own"] or ident in fills["groove_own"] else "pooled"
        o.append(f"     &k_{named}_fill_tables," if mine else "     nullptr,")
        # A floor rounds up: no strike lies below the percentile.
        o.append("     {" + ", ".join(str(byte(np.ceil(v))) for v in t["floors"]) +
                 f"}}, {byte(np.ceil(t['landing_floor']))},")
        o.append(f"     {fmt(t['crash_after_share'])}, {fmt(t['crash_elsewhere_share'])},")
        o.append("     {" + ", ".join(f"0x{b:04x}" for b in t["style_backbone"]) + "},")
        o.append(f"     {t['tempo'][0]}, {t['tempo'][1]}, {t['tempo'][2]},")
        o.append(f"     {fmt(t['busyness_drift'])}, {fmt(t['busyness_spread'])},")
        o.append("     {" + ", ".join(fmt(v) for v in t["vel_level"]) + "},")
        o.append("     {" + ", ".join(fmt(v) for v in t["vel_repeat"]) + "},")
        o.append("     {" + ", ".join(fmt(v) for v in t["vel_drift_share"]) + "},")
        o.append(f"     {fmt(t['fill_within_share'])}, {fmt(t['open_again_share'])}, {fmt(t['open_anew_share'])},")
        o.append(f"     {fmt(t['crash_lag'][0])}, {fmt(t['crash_lag'][1])}}},")
    o.append("};")
    o.append("")
    o.append("}  // namespace")
    o.append("")
    o.append("std::span<const style_table> style_tables() { return kTables; }")
    o.append("")
    out.write("\n".join(o))


def add_crash_and_tempo_rules(root, tables):
    """The crashes' shares and the floor of a landing, the style's own where its data holds enough of them, else
    every style's pooled; and the tempos its performances were played at (lowest, median, highest)."""
    pooled_after = [sum(t["crash_after"][i] for t in tables) for i in (0, 1)]
    pooled_elsewhere = [sum(t["crash_elsewhere"][i] for t in tables) for i in (0, 1)]
    pooled_crashes = [v for t in tables for v in t["downbeat_crashes"]]
    pooled_after_kick = [v for t in tables for v in t["crash_after_kick"]]
    pooled_fills = [sum(t["fills_within"][i] for t in tables) for i in (0, 1)]
    pooled_again = [sum(t["open_hat_places"][0][i] for t in tables) for i in (0, 1)]
    pooled_anew = [sum(t["open_hat_places"][1][i] for t in tables) for i in (0, 1)]
    tempos = collections.defaultdict(list)
    for row in gmd.rows(root, "train"):
        try:
            bpm = int(float(row.get("bpm") or ""))
        except ValueError:
            continue  # a tempo the list does not give is none to range over
        for name in styles_of(row["style"]):
            tempos[name].append(bpm)
    for t in tables:
        t["crash_after_share"] = share_or_pooled(t["crash_after"], pooled_after)
        t["crash_elsewhere_share"] = share_or_pooled(t["crash_elsewhere"], pooled_elsewhere)
        t["fill_within_share"] = share_or_pooled(t["fills_within"], pooled_fills)
        t["open_again_share"] = share_or_pooled(t["open_hat_places"][0], pooled_again)
        t["open_anew_share"] = share_or_pooled(t["open_hat_places"][1], pooled_anew)
        crashes = t["downbeat_crashes"] if len(t["downbeat_crashes"]) >= MIN_CRASH_CASES else pooled_crashes
        t["landing_floor"] = float(np.percentile(crashes, FLOOR_PERCENTILE)) if crashes else 1.0
        # A hand and a foot are never quite together: the crash lands a few milliseconds about the kick.
        lags = t["crash_after_kick"] if len(t["crash_after_kick"]) >= MIN_CRASH_CASES else pooled_after_kick
        t["crash_lag"] = (float(np.mean(lags)), float(np.std(lags))) if lags else (0.0, 0.0)
        bpm = tempos[t["name"]] or [120]
        t["tempo"] = (min(bpm), int(np.median(bpm)), max(bpm))


def replace_file(target, fill):
    """Makes target anew from what fill writes into an open text file: into a temporary beside it, renamed
    over it once whole, so that a failed write (a full disk) leaves the earlier file as it was and no
    temporary behind. The file keeps its permissions; a new one takes the umask's."""
    try:
        mode = os.stat(target).st_mode & 0o7777
    except FileNotFoundError:
        umask = os.umask(0)
        os.umask(umask)
        mode = 0o666 & ~umask
    fd, temporary = tempfile.mkstemp(dir=os.path.dirname(os.path.abspath(target)),
                                     prefix=f".{os.path.basename(target)}.", suffix=".tmp")
    try:
        with os.fdopen(fd, "w") as f:
            fill(f)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(temporary, mode)
        os.replace(temporary, target)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise


def fail(text):
    gmd.note(text)
    sys.exit(1)


def arguments(doc, source):
    """The data set's folder and the target from the command line, the target by default the source file of
    that name in src/styles; with other arguments, the usage (the doc's second paragraph) and exit 2."""
    if len(sys.argv) not in (2, 3):
        print(doc.split("\n\n")[1], file=sys.stderr)
        sys.exit(2)
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "..", "src", "styles", source)
    return sys.argv[1], target


def main():
    root, target = arguments(__doc__, "style_tables.cpp")
    by_style = collections.defaultdict(list)
    for name, drummer, path, ratio, ms in gmd.performances(root, "train", styles_of):
        if ms:
            by_style[name].append((drummer, ratio, ms))
    tables = []
    for name in STYLES:
        perfs = by_style.get(name, [])
        if sum(len(ms) for _, _, ms in perfs) < MIN_MEASURES:
            print(f"derive_tables: {name} has too few measures to learn from; left out", file=sys.stderr)
            continue
        tables.append(derive(name, [(d, r, ms) for d, r, ms in perfs]))
        print(f"derive_tables: {name}: {tables[-1]['measures']} measures", file=sys.stderr)
    if not tables:
        fail(f"no style has the {MIN_MEASURES} measures of 4/4 grooves it needs in the train split of {root}; "
             f"{target} was left as it was")
    add_crash_and_tempo_rules(root, tables)
    # Each fill passage once in the pooled fills, and in each of its styles' own.
    pooled, by_style_fills = [], collections.defaultdict(list)
    for names, m in fill_passages(root, "train"):
        pooled.append(m)
        for name in names:
            by_style_fills[name].append(m)
    fills = {"pooled": derive_fills("pooled", pooled) if pooled else None,
             "own": {t["name"]: derive_fills(t["name"], by_style_fills[t["name"]]) for t in tables
                     if len(by_style_fills[t["name"]]) >= MIN_FILLS}}
    fills.update(groove_fill_tables(tables, by_style, fills))
    try:
        replace_file(target, lambda f: write(tables, fills, f))
    except OSError as e:
        fail(f"{target} could not be written ({e.strerror}); it was left as it was")


if __name__ == "__main__":
    try:
        main()
    except gmd.DataError as e:
        fail(f"{e}; no tables were written")
