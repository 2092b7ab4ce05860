#!/usr/bin/env python3
"""Tests scripts/check-layers.py on small trees made for each case."""

import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "check-layers.py")

spec = importlib.util.spec_from_file_location("check_layers", SCRIPT)
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

# Bottom up: Base/Model., Facts, the rest of Base, then Mid and Side side by
# side, then Top. Base/Model. sits below the rest of Base to show that the
# longest prefix wins, and below Facts to show a folder split across layers.
LAYERS = {"Base/Model.": 0, "Facts/": 1, "Base/": 2, "Mid/": 3, "Side/": 3, "Top/": 4, "main.cc": 4}

# A tree that follows every rule: includes beside the file, from src/, and a
# third-party one that is not in the tree at all.
CLEAN = {
    "Base/Model.h": '#include <QtCore/QObject>\n',
    "Base/Util.h": '#include "Model.h"\n#include "zlib.h"\n',
    "Mid/Mid.cc": '#include "Mid.h"\n#include "Base/Util.h"\n',
    "Mid/Mid.h": "",
    "Side/Side.cc": '#include "Mid/Mid.h"\n',
    "Top/Top.cc": '#include "Side/Side.cc"\n#include "Base/Model.h"\n',
    "main.cc": '#include "Top/Top.cc"\n',
}


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayersTest(unittest.TestCase):
    def run_check(self, extra, exceptions=(), units=None):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {**CLEAN, **extra})
            return check_layers.check(root, LAYERS, list(exceptions), units or {})

    def test_clean_tree_passes(self):
        self.assertEqual(self.run_check({}), [])

    def test_failures_name_file_and_line(self):
        cases = [
            ("upward include", {"Base/Util.h": '#include "Model.h"\n\n#include "Mid/Mid.h"\n'},
             ["src/Base/Util.h:3: includes Mid/Mid.h (layer 3) from layer 2: points up"]),
            ("relative upward include", {"Base/Model.h": '#include "Util.h"\n'},
             ["src/Base/Model.h:1: includes Base/Util.h (layer 2) from layer 0: points up"]),
            ("cycle inside one layer", {"Mid/Mid.h": '#include "Side/Side.cc"\n'},
             ["cycle between Mid, Side:",
              "  src/Mid/Mid.h:1: Mid -> Side (Side/Side.cc)",
              "  src/Side/Side.cc:1: Side -> Mid (Mid/Mid.h)"]),
            ("cycle through the lower part of a split folder",
             {"Facts/Fact.h": '#include "Base/Model.h"\n', "Base/Model.h": '#include "Facts/Fact.h"\n'},
             ["cycle between Base (layer 0), Facts:",
              "  src/Base/Model.h:1: Base (layer 0) -> Facts (Facts/Fact.h)",
              "  src/Facts/Fact.h:1: Facts -> Base (layer 0) (Base/Model.h)"]),
            ("file outside every layer", {"Stray/Stray.h": '#include "Base/Util.h"\n'},
             ["src/Stray/Stray.h: no layer for this file"]),
        ]
        for name, extra, expected in cases:
            with self.subTest(name):
                failures = self.run_check(extra)
                for line in expected:
                    self.assertIn(line, failures)

    def test_split_folder_serves_a_folder_between_its_parts(self):
        extra = {"Facts/Fact.h": '#include "Base/Model.h"\n',
                 "Base/Util.h": '#include "Model.h"\n#include "Facts/Fact.h"\n'}
        self.assertEqual(self.run_check(extra), [])

    def test_unit_folders_may_know_each_other_but_not_point_up(self):
        units = {"Mid": "core", "Side": "core"}
        self.assertEqual(self.run_check({"Mid/Mid.h": '#include "Side/Side.cc"\n'}, units=units), [])
        failures = self.run_check({"Side/Side.cc": '#include "Mid/Mid.h"\n#include "Top/Top.cc"\n'},
                                  units=units)
        self.assertIn("src/Side/Side.cc:2: includes Top/Top.cc (layer 4) from layer 3: points up", failures)

    def test_exception_lets_one_include_through(self):
        extra = {"Base/Util.h": '#include "Mid/Mid.h"\n#include "Top/Top.cc"\n'}
        failures = self.run_check(extra, [("Base/Util.h", "Mid/Mid.h", "why")])
        self.assertIn("src/Base/Util.h:2: includes Top/Top.cc (layer 4) from layer 2: points up",
                      failures)
        self.assertFalse([f for f in failures if "src/Base/Util.h:1:" in f], failures)
        self.assertEqual(self.run_check(extra, [("Base/Util.h", "Mid/Mid.h", "why"),
                                                ("Base/Util.h", "Top/Top.cc", "why")]), [])

    def test_command_exit_code_and_output(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, {"Utilities/A.h": "", "main.cc": '#include "Utilities/A.h"\n'})
            ok = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
            self.assertEqual(ok.returncode, 0, ok.stdout + ok.stderr)
            self.assertEqual(len(ok.stdout.splitlines()), 1)
            make_tree(root, {"Utilities/A.h": '#include "main.cc"\n'})
            bad = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
            self.assertNotEqual(bad.returncode, 0)
            self.assertIn("src/Utilities/A.h:1: includes main.cc", bad.stdout)


if __name__ == "__main__":
    unittest.main()
