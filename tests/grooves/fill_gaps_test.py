#!/usr/bin/python3
"""The fill gaps' derivation: known measures give the gaps they should, and the Groove MIDI Dataset, where it
is at hand, gives the committed table byte for byte.

usage: fill_gaps_test.py PROJECT_ROOT GMD_FOLDER   (exit 77: the data set is not there; the rest passed)"""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = sys.argv[1]
DATA = sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "scripts", "grooves"))
import derive_fill_gaps  # noqa: E402
import gmd  # noqa: E402


def groove():
    """A rock measure: kick on 1 and 3, snare on 2 and 4, hat on the eighths."""
    m = {s: {gmd.HAT: (80, 0.0, False)} for s in range(0, 16, 2)}
    for s in (0, 8):
        m[s][gmd.KICK] = (100, 0.0, False)
    for s in (4, 12):
        m[s][gmd.SNARE] = (100, 0.0, False)
    return m


def tom_fill():
    m = groove()
    for s in (8, 10, 12, 14):
        m[s] = {gmd.TOM1: (90, 0.0, False), gmd.FLOOR: (90, 0.0, False)}
    return m


def snare_run():
    m = groove()
    for s in (12, 13, 14, 15):
        m[s] = {gmd.SNARE: (90, 0.0, False)}
    return m


class Gaps(unittest.TestCase):
    def test_fills_are_counted_apart_as_they_stand(self):
        cases = [
            ([groove()] * 8, []),
            ([groove(), groove(), groove(), tom_fill()] * 3, [4, 4]),
            ([groove(), tom_fill(), groove(), snare_run(), groove(), groove(), groove(), groove(), tom_fill()],
             [2, 5]),
            # A groove that plays the toms throughout has no fill in it: the toms rise above neither side.
            ([tom_fill()] * 6, []),
        ]
        for measures, gaps in cases:
            self.assertEqual(derive_fill_gaps.gaps_of(measures), gaps)

    def test_the_committed_table_holds_shares_that_sum_to_one(self):
        with open(os.path.join(ROOT, "src", "styles", "fill_gaps.cpp")) as f:
            text = f.read()
        body = text[text.index("{", text.index("kShares")) + 1:text.index("};")]
        shares = [float(v.strip().rstrip("f")) for v in body.split(",") if v.strip()]
        self.assertEqual(len(shares), derive_fill_gaps.LONGEST + 1)
        self.assertAlmostEqual(sum(shares), 1.0, places=2)


class Data(unittest.TestCase):
    def test_the_data_set_gives_the_committed_table(self):
        if not os.path.exists(os.path.join(DATA, "info.csv")):
            self.skipTest("the Groove MIDI Dataset is not at hand")
        with tempfile.TemporaryDirectory() as d:
            target = os.path.join(d, "fill_gaps.cpp")
            done = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "grooves", "derive_fill_gaps.py"),
                                   DATA, target], capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(target) as made, open(os.path.join(ROOT, "src", "styles", "fill_gaps.cpp")) as kept:
                self.assertEqual(made.read(), kept.read())


if __name__ == "__main__":
    result = unittest.main(argv=sys.argv[:1], exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped else 0)
