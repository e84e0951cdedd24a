#!/usr/bin/env python3
"""The layer rule: a source file includes headers of its own layer or of layers below it only.

The layer order, bottom first, is written here once (docs/hacking.md explains it). Folders of
one layer may include each other. The context record (shell/context.hpp) is the one header of a
higher layer that every layer above the platform may include: it holds the records they take.
tools/ and tests/ sit above every layer. Prints each include that points up and fails when
there is one.
"""
import pathlib
import re
import sys

LAYERS = [
    ["arith", "datafile"],               # shared arithmetic, the data file's formats
    ["platform"],                        # machine/, dos/, host/: the PC-9801, DOS and the host
    ["settings"],                        # the settings record, configuration and score files
    ["kordal"],                          # the bot language
    ["match"],                           # one match: physics, rules, display, results
    ["ui"],                              # screens and the modes (title, campaign, selection, ...)
    ["shell"],                           # start-up, command line, main loop, exit path
    ["tools", "tests"],                  # programs and tests: may use every layer
]
ANY_LAYER_ABOVE = {"shell/context.hpp": "settings"}   # header -> lowest layer that may include it

LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def level_of(path):
    return LEVEL.get(pathlib.PurePosixPath(path).parts[0])


def main(root):
    root = pathlib.Path(root)
    faults = []
    for source in sorted(root.rglob("*")):
        if source.suffix not in (".cpp", ".hpp") or not source.is_file():
            continue
        rel = source.relative_to(root).as_posix()
        if rel.startswith("build"):
            continue
        own = level_of(rel)
        if own is None:
            continue
        for header in INCLUDE.findall(source.read_text(encoding="utf-8", errors="replace")):
            target = level_of(header)
            if target is None or target <= own:
                continue
            lowest = ANY_LAYER_ABOVE.get(header)
            if lowest is not None and own >= LEVEL[lowest]:
                continue
            faults.append(f"{rel}: includes {header} (layer {target} above {own})")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) point up; the layer order is in tools/check_layers.py")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent))
