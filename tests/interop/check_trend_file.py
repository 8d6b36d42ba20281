#!/usr/bin/python3
"""Loads a trend file by the README's recipe, pandas.read_csv(path, comment="#"), and prints
one line per row: read, CH1 frequency, whether a condition was met, the result, how many
files were saved for it, whether the statistics counted it; the "#" lines' names first.
The test compares them with what the run must have written.

usage: check_trend_file.py TREND.csv"""
import sys

import pandas


def main():
    path = sys.argv[1]
    names = [l[2:].split(",", 1)[0] for l in open(path) if l.startswith("# ")]
    print("names " + "|".join(names))
    d = pandas.read_csv(path, comment="#")
    expected = 7 + 4 * 18 + 4
    if len(d.columns) != expected:
        print("columns %d, not %d" % (len(d.columns), expected))
        return 1
    for _, r in d.iterrows():
        files = r["files"] if isinstance(r["files"], str) else ""
        print("%d %g %s %s %d %d" % (r["read"], r["CH1.frequency_hz"],
                                     "met" if isinstance(r["met"], str) else "-",
                                     r["result"] if isinstance(r["result"], str) else "-",
                                     len(files.split()), r["counted"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
