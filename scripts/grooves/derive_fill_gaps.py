#!/usr/bin/python3
"""Derives how far apart drummers play their fills, from the Groove MIDI Dataset's train split, and writes it as
C++ source: the share of the gaps between one fill and the next of each length in measures.

usage: /usr/bin/python3 scripts/grooves/derive_fill_gaps.py GMD_FOLDER [OUTPUT.cpp]
(Debian's python3 with python3-mido; OUTPUT defaults to src/styles/fill_gaps.cpp.)

A fill is a measure of a groove performance whose toms strike twice or more and more than once more than in
the measures on either side, or whose last beat holds three or more snare strikes, more than the measure
before's. What is kept is the count of gaps of each length, pooled over every style: never a performance.
The same data gives the same file, byte for byte.
"""
import collections
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import derive_tables  # noqa: E402
import gmd  # noqa: E402

TOMS = (gmd.TOM1, gmd.TOM2, gmd.FLOOR)
SNARES = (gmd.SNARE, gmd.GHOST)
LONGEST = 16  # gaps longer than this are counted together


def toms_of(m):
    return sum(1 for parts in (m or {}).values() for ch in parts if ch in TOMS)


def last_beat_snares(m):
    return sum(1 for s, parts in (m or {}).items() if s >= 12 for ch in parts if ch in SNARES)


def is_fill(before, m, after):
    toms = toms_of(m)
    if toms >= 2 and toms > toms_of(before) + 1 and toms > toms_of(after) + 1:
        return True
    late = last_beat_snares(m)
    return late >= 3 and late > last_beat_snares(before)


def gaps_of(measures):
    """The gaps, in measures, between each fill of a performance and the next."""
    fills = [i for i, m in enumerate(measures)
             if is_fill(measures[i - 1] if i else None, m, measures[i + 1] if i + 1 < len(measures) else None)]
    return [b - a for a, b in zip(fills, fills[1:])]


def write(counts, performances, out):
    total = sum(counts.values())
    o = ["// How far apart drummers play their fills: of the gaps between one fill and the next in the Groove MIDI",
         "// Dataset's train split (Gillick, Roberts, Engel, Eck and Bamman, ICML 2019; CC BY 4.0), the share of",
         "// each length in measures. Made by scripts/grooves/derive_fill_gaps.py: do not edit by hand.",
         '#include "styles/fill_gaps.h"',
         "",
         "namespace {",
         "",
         f"// {total} gaps in {performances} performances; the last share is of the gaps longer than {LONGEST}.",
         "constexpr float kShares[kLongestFillGap + 1] = {"]
    shares = [counts.get(g, 0) / total if total else 0.0 for g in range(1, LONGEST + 1)]
    shares.append(sum(n for g, n in counts.items() if g > LONGEST) / total if total else 0.0)
    for k in range(0, len(shares), 8):
        o.append("    " + ", ".join(f"{v:.4f}f" for v in shares[k:k + 8]) + ",")
    o += ["};", "", "}  // namespace", "", "std::span<const float> fill_gap_shares() { return kShares; }", ""]
    out.write("\n".join(o))


def main():
    root, target = derive_tables.arguments(__doc__, "fill_gaps.cpp")
    counts = collections.Counter()
    seen = set()
    for _, _, path, _, ms in gmd.performances(root, "train", derive_tables.styles_of):
        if path in seen:  # a performance of two styles counts once
            continue
        seen.add(path)
        counts.update(gaps_of(ms))
    if not counts:
        derive_tables.fail(f"the train split of {root} holds no two fills in one performance; {target} was left "
                           "as it was")
    try:
        derive_tables.replace_file(target, lambda f: write(counts, len(seen), f))
    except OSError as e:
        derive_tables.fail(f"{target} could not be written ({e.strerror}); it was left as it was")


if __name__ == "__main__":
    try:
        main()
    except gmd.DataError as e:
        derive_tables.fail(f"{e}; no table was written")
