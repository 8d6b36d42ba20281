#!/usr/bin/python3
"""Loads one saved read with the clients users load it with, by the README's recipes:
pandas and numpy for every CSV file, sigrok-cli for the combined CSV and the session file.
Every way must give the volts and times of the channels' own files (missing samples
missing), and the session file the sample rate of the time base.

usage: check_read_files.py DIR/STAMP [--no-sr]
Exits 0 when every check holds; otherwise says which failed and exits 1."""
import math
import os
import subprocess
import sys

import numpy
import pandas

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what, file=sys.stderr)


def same(a, b, rel=0.0):
    """Equal arrays, NaN equal to NaN; `rel` allows the rounding of 32-bit floats."""
    a = numpy.asarray(a, dtype=float)
    b = numpy.asarray(b, dtype=float)
    if a.shape != b.shape:
        return False
    if not numpy.array_equal(numpy.isnan(a), numpy.isnan(b)):
        return False
    m = ~numpy.isnan(a)
    return bool(numpy.all(numpy.abs(a[m] - b[m]) <= rel * numpy.abs(b[m]) + (1e-9 if rel else 0)))


def sigrok_table(args, columns):
    """The sample rows of sigrok-cli's CSV output: lines of `columns` numbers."""
    out = subprocess.run(["sigrok-cli"] + args + ["-O", "csv"], capture_output=True,
                         text=True, timeout=120).stdout
    rows = []
    for line in out.splitlines():
        cells = line.split(",")
        if len(cells) != columns:
            continue
        try:
            rows.append([float(c) for c in cells])
        except ValueError:
            continue
    return numpy.array(rows).T if rows else numpy.zeros((columns, 0))


def main():
    stamp = sys.argv[1]
    want_sr = "--no-sr" not in sys.argv
    folder = os.path.dirname(stamp) or "."
    base = os.path.basename(stamp)
    own = {}
    for name in sorted(os.listdir(folder)):
        if name.startswith(base + "-CH") and name.endswith(".csv"):
            own[name[len(base) + 1:len(base) + 4]] = os.path.join(folder, name)
    check(len(own) > 0, "the channels' own files are there")

    # Each channel's own file, by the README's recipes.
    volts, times = {}, None
    for ch, path in own.items():
        d = pandas.read_csv(path, comment="#")
        a = numpy.genfromtxt((l for l in open(path) if not l.startswith("#")), delimiter=",", names=True)
        check(same(d["volts"], a["volts"]), ch + ": pandas and numpy give the same volts")
        volts[ch] = d["volts"].to_numpy()
        times = d["time_s"].to_numpy()

    # The read's own CSV file.
    path = stamp + ".csv"
    d = pandas.read_csv(path, comment="#")
    check(list(d.columns) == ["time_s"] + sorted(own), "pandas: the columns are time_s and " + " ".join(sorted(own)))
    a = numpy.genfromtxt(path, delimiter=",", names=True)
    check(list(a.dtype.names) == ["time_s"] + sorted(own), "numpy: the columns are time_s and the channels")
    check(same(d["time_s"], times) and same(a["time_s"], times), "the times equal the channels' files")
    for ch in own:
        check(same(d[ch], volts[ch]), ch + ": pandas gives the volts of the channel's file")
        check(same(a[ch], volts[ch]), ch + ": numpy gives the volts of the channel's file")
    table = sigrok_table(["-i", path, "-I", "csv:comment_leader=#:column_formats=t,*a"], len(own))
    check(table.shape[1] == len(times), "sigrok-cli reads every row of the read's CSV file")
    for i, ch in enumerate(sorted(own)):
        if table.shape[1] == len(times):
            check(same(table[i], volts[ch], 1e-6), ch + ": sigrok-cli gives the volts of the CSV file")

    if not want_sr:
        return
    # The session file.
    path = stamp + ".sr"
    shown = subprocess.run(["sigrok-cli", "-i", path, "--show"], capture_output=True, text=True,
                           timeout=120)
    tdiv = float(open(next(iter(own.values()))).read().split("# time_per_div_s,")[1].split("\n")[0])
    rate = round(250 / tdiv)
    check("Samplerate: %d" % rate in shown.stdout, "sigrok-cli --show: sample rate %d" % rate)
    check("Channels: %d" % len(own) in shown.stdout, "sigrok-cli --show: %d channels" % len(own))
    for ch in own:
        check("- %s: analog" % ch in shown.stdout, "sigrok-cli --show: " + ch)
    check("Analog sample count: %d" % len(times) in shown.stdout, "sigrok-cli --show: sample count")
    table = sigrok_table(["-i", path], len(own))
    check(table.shape[1] == len(times), "sigrok-cli -O csv gives every sample of the session file")
    for i, ch in enumerate(sorted(own)):
        if table.shape[1] == len(times):
            check(same(table[i], volts[ch], 1e-6), ch + ": the session file's volts are the channel's")


if __name__ == "__main__":
    main()
    if failures:
        sys.exit(1)
    print("ok")
