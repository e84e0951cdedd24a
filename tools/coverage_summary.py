#!/usr/bin/env python3
"""Line coverage of the test suite: runs gcov over the .gcda files of a coverage build and
prints the share of executed lines per source folder and in total (the project's sources only,
tests and tools left out). A header compiled into several objects counts once, with the lines
the best-covered object executed."""
import pathlib
import re
import subprocess
import sys

build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build-coverage").resolve()
source = pathlib.Path(__file__).resolve().parent.parent
folders = ("arith", "datafile", "platform", "settings", "kordal", "match", "ui", "shell")
best = {}   # source file -> (executed, lines)
for gcda in build.rglob("*.gcda"):
    out = subprocess.run(["gcov", "-n", "-o", str(gcda.parent), str(gcda)], capture_output=True, text=True,
                         cwd=build).stdout
    for name, percent, lines in re.findall(r"File '([^']+)'\nLines executed:([\d.]+)% of (\d+)", out):
        path = pathlib.Path(name)
        if not path.is_absolute():
            path = (build / path).resolve()
        try:
            rel = path.relative_to(source).as_posix()
        except ValueError:
            continue
        if rel.split("/")[0] not in folders:
            continue
        executed = round(float(percent) * int(lines) / 100)
        if rel not in best or executed > best[rel][0]:
            best[rel] = (executed, int(lines))
total_executed = total_lines = 0
for folder in folders:
    rows = [v for k, v in best.items() if k.split("/")[0] == folder]
    executed, lines = sum(r[0] for r in rows), sum(r[1] for r in rows)
    total_executed += executed
    total_lines += lines
    if lines:
        print(f"{folder + '/':<10} {100 * executed / lines:6.1f}%  {executed:6} of {lines:6} lines")
if total_lines == 0:
    sys.exit("no coverage data: run the tests of a coverage build first")
print(f"{'total':<10} {100 * total_executed / total_lines:6.1f}%  {total_executed:6} of {total_lines:6} lines")
