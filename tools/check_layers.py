#!/usr/bin/env python3
"""The layer rule: a source file sees headers of its own layer or of layers below it only.

The layer order, bottom first, is written here once (docs/hacking.md explains it). Folders of
one layer may include each other; tools/ and tests/ sit above every layer.

The rule is checked on what the compiler sees. Every include is resolved as the compiler does:
a quoted name against the including file's folder first, then, like a name in angle brackets,
against the include path (the top of the tree), so "../ui/title.hpp" and <ui/title.hpp> count
as ui/title.hpp. Names that resolve outside the tree are the system's and do not count. The
check follows includes through headers: a file must not reach a higher layer through a header
of its own layer or a lower one either. An include whose name is computed by a macro cannot be
followed and is a fault.

The context record (shell/context.hpp) collects the records every layer takes. It has no layer
of its own: it counts as the highest layer it includes, so a file may include it when it may
include everything the context includes.

Prints every file that reaches a higher layer, with the chain of includes, and fails when there
is one. `python3 tools/check_layers.py [ROOT]`.
"""
import os
import pathlib
import re
import sys

LAYERS = [
    ["arith", "datafile"],               # shared arithmetic, the data file's formats
    ["platform"],                        # machine/, dos/, host/: the PC-9801, DOS and the host
    ["state"],                           # the records several layers share (bodies, matches, screens)
    ["settings"],                        # the settings record, configuration and score files
    ["kordal"],                          # the bot language
    ["match"],                           # one match: physics, rules, display, results
    ["ui"],                              # screens and the modes (title, campaign, selection, ...)
    ["shell"],                           # start-up, command line, main loop, exit path
    ["tools", "tests"],                  # programs and tests: may use every layer
]
# Headers that take the layer of the highest header they include.
COLLECTING = {"shell/context.hpp"}

SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".cc", ".c", ".inc", ".ipp"}
LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
DIRECTIVE = re.compile(r'^[ \t]*#[ \t]*include(?:_next)?\b[ \t]*(.*)$', re.M)
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)


def level_of(rel):
    return LEVEL.get(pathlib.PurePosixPath(rel).parts[0])


def directives(text):
    """The include directives of a source text, comments taken out: ("<" | '"' | "", name)."""
    text = text.replace("\\\n", "")
    text = COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)
    found = []
    for target in DIRECTIVE.findall(text):
        target = target.strip()
        if target.startswith('"') and '"' in target[1:]:
            found.append(('"', target[1:target.index('"', 1)]))
        elif target.startswith("<") and ">" in target:
            found.append(("<", target[1:target.index(">")]))
        else:
            found.append(("", target))
    return found


class Tree:
    def __init__(self, root):
        self.root = pathlib.Path(os.path.realpath(root))
        self.includes = {}      # rel -> [(kind, name, resolved rel or None)]

    def rel(self, path):
        real = pathlib.Path(os.path.realpath(path))
        try:
            rel = real.relative_to(self.root).as_posix()
        except ValueError:
            return None
        return rel if real.is_file() else None

    def resolve(self, source_rel, kind, name):
        """The file of the tree an include names, or None for the system's."""
        candidates = []
        if kind == '"':
            candidates.append(self.root / pathlib.PurePosixPath(source_rel).parent / name)
        candidates.append(self.root / name)
        for candidate in candidates:
            if candidate.is_file():
                return self.rel(candidate)
        return None

    def sources(self):
        for path in sorted(self.root.rglob("*")):
            rel = path.relative_to(self.root).as_posix()
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            if any(part.startswith(".") or part.startswith("build") for part in pathlib.PurePosixPath(rel).parts):
                continue
            if level_of(rel) is not None:
                yield rel

    def edges(self, rel):
        if rel not in self.includes:
            text = (self.root / rel).read_text(encoding="utf-8", errors="replace")
            self.includes[rel] = [(kind, name, self.resolve(rel, kind, name) if kind else None)
                                  for kind, name in directives(text)]
        return self.includes[rel]

    def reach(self, rel):
        """Every file of the tree `rel` includes, directly or through headers, with its chain."""
        chains = {rel: [rel]}
        todo = [rel]
        while todo:
            current = todo.pop()
            for _, _, target in self.edges(current):
                if target is not None and target not in chains:
                    chains[target] = chains[current] + [target]
                    todo.append(target)
        del chains[rel]
        return chains

    def level(self, rel):
        """A file's layer; a collecting header counts as the highest layer it reaches."""
        if rel in COLLECTING:
            levels = [level_of(t) for t in self.reach(rel) if t not in COLLECTING and level_of(t) is not None]
            return max(levels, default=0)
        return level_of(rel)


def faults_of(root):
    tree = Tree(root)
    faults = []
    for rel in tree.sources():
        own = tree.level(rel)
        for kind, name, _ in tree.edges(rel):
            if not kind:
                faults.append(f"{rel}: #include {name}: a computed include the layer check cannot follow")
        for target, chain in sorted(tree.reach(rel).items()):
            if target in COLLECTING or level_of(target) is None:
                continue
            if level_of(target) > own:
                # Report the first step up only: what a higher header includes is its own concern.
                if any(f not in COLLECTING and tree.level(f) > own for f in chain[1:-1]):
                    continue
                route = " -> ".join(chain[1:])
                faults.append(f"{rel}: reaches {target} (layer {level_of(target)} above {own})"
                              + (f" through {route}" if len(chain) > 2 else ""))
    return faults


def main(root):
    faults = faults_of(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) point up; the layer order is in tools/check_layers.py")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent))
