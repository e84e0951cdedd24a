#!/usr/bin/env python3
"""The layer check against small trees: each way an include can point up is caught, and the
ways that point down or stay in a layer pass. Run by ctest as LayerRule.Checker*."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "tools"))
import check_layers  # noqa: E402

# The tree every case starts from: one header per layer it uses, each pointing down.
BASE = {
    "arith/wrap.hpp": "#pragma once\n",
    "state/bodies.hpp": '#pragma once\n#include "arith/wrap.hpp"\n',
    "kordal/run.hpp": '#pragma once\n#include "state/bodies.hpp"\n',
    "match/rules.hpp": '#pragma once\n#include "kordal/run.hpp"\n',
    "ui/title.hpp": '#pragma once\n#include "match/rules.hpp"\n',
    "shell/context.hpp": '#pragma once\n#include "state/bodies.hpp"\n#include "kordal/run.hpp"\n',
    "tools/lab.cpp": '#include "ui/title.hpp"\n#include "shell/context.hpp"\n',
}

# (case, files added to the tree, the file that must be reported or None when the tree passes)
CASES = [
    ("quotes", {"kordal/a.cpp": '#include "ui/title.hpp"\n'}, "kordal/a.cpp"),
    ("angle brackets", {"kordal/a.cpp": "#include <ui/title.hpp>\n"}, "kordal/a.cpp"),
    ("relative path", {"kordal/a.cpp": '#include "../ui/title.hpp"\n'}, "kordal/a.cpp"),
    ("dot and dot-dot inside", {"kordal/a.cpp": '#include "./../kordal/../ui/./title.hpp"\n'}, "kordal/a.cpp"),
    ("spaces after the hash", {"kordal/a.cpp": '  #  include   "match/rules.hpp"\n'}, "kordal/a.cpp"),
    ("a subfolder's relative path", {"kordal/sub/a.cpp": '#include "../../match/rules.hpp"\n'}, "kordal/sub/a.cpp"),
    ("through a header of its own layer", {"kordal/b.hpp": '#pragma once\n#include "match/rules.hpp"\n',
                                           "kordal/a.cpp": '#include "kordal/b.hpp"\n'}, "kordal/b.hpp"),
    ("through the context", {"shell/context.hpp": '#pragma once\n#include "ui/title.hpp"\n',
                             "kordal/a.cpp": '#include "shell/context.hpp"\n'}, "kordal/a.cpp"),
    ("the context below its records", {"state/a.cpp": '#include "shell/context.hpp"\n'}, "state/a.cpp"),
    ("a computed include", {"kordal/a.cpp": "#define H \"ui/title.hpp\"\n#include H\n"}, "kordal/a.cpp"),
    ("an included source file", {"kordal/a.cpp": '#include "match/rules.cpp"\n',
                                 "match/rules.cpp": "int x;\n"}, "kordal/a.cpp"),
    ("pointing down", {"ui/a.cpp": '#include "kordal/run.hpp"\n#include <state/bodies.hpp>\n'}, None),
    ("the context from the language", {"kordal/a.cpp": '#include "shell/context.hpp"\n'}, None),
    ("the same layer", {"kordal/b.hpp": "#pragma once\n", "kordal/a.cpp": '#include "b.hpp"\n'}, None),
    ("system headers", {"kordal/a.cpp": "#include <vector>\n#include \"gtest/gtest.h\"\n"}, None),
    ("commented out", {"kordal/a.cpp": '// #include "ui/title.hpp"\n/* #include <ui/title.hpp>\n */\n'}, None),
    ("tools above everything", {"tools/b.cpp": '#include "../shell/context.hpp"\n'}, None),
]


def make_tree(root, files):
    for rel, text in {**BASE, **files}.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class CheckerTest(unittest.TestCase):
    def test_every_form(self):
        for name, files, reported in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as top:
                make_tree(pathlib.Path(top), files)
                faults = check_layers.faults_of(top)
                if reported is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertTrue(any(f.startswith(reported + ":") for f in faults), faults)

    def test_the_base_tree_passes_and_main_says_so(self):
        with tempfile.TemporaryDirectory() as top:
            make_tree(pathlib.Path(top), {})
            self.assertEqual(check_layers.main(top), 0)
            make_tree(pathlib.Path(top), {"match/a.cpp": '#include "../shell/../ui/title.hpp"\n'})
            self.assertEqual(check_layers.main(top), 1)


if __name__ == "__main__":
    unittest.main()
