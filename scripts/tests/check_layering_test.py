#!/usr/bin/env python3
"""Tests of scripts/check-layering on small trees of its own."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-layering")


class LayeringCheck(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.folder.name, "tree")
        self.files = {
            "low/a.hpp": "#pragma once\n",
            "low/a.cpp": '#include "low/a.hpp"\n',
            "high/b.hpp": '#pragma once\n#include "low/a.hpp"\n',
            "high/b.cpp": '#include "high/b.hpp"\n',
            "high/tests/b_test.cpp": '#include "high/b.hpp"\n#include <gtest/gtest.h>\n',
        }
        self.layers = [
            ("low", "library", "low", "low", "a.cpp", "Threads::Threads"),
            ("high", "library", "high", "high", "b.cpp", "low"),
            ("high_tests", "tests", "high/tests", "high", "tests/b_test.cpp", "high;GTest::gtest"),
        ]

    def tearDown(self):
        self.folder.cleanup()

    def run_check(self, table=None):
        for path, text in self.files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        table = table or os.path.join(self.folder.name, "layers.txt")
        os.makedirs(os.path.dirname(table), exist_ok=True)
        with open(table, "w", encoding="utf-8") as out:
            for name, kind, folder, definition, sources, links in self.layers:
                out.write("\t".join([name, kind, os.path.join(self.root, folder),
                                     os.path.join(self.root, definition), sources, links]) + "\n")
        done = subprocess.run([sys.executable, CHECK, "--layers", table, "--root", self.root],
                              capture_output=True, text=True, check=False)
        return done.returncode, done.stdout

    def test_a_tree_that_keeps_its_layers_passes(self):
        self.assertEqual(self.run_check(), (0, ""))

    def test_an_upward_include_names_the_file_the_include_and_the_missing_edge(self):
        self.files["low/a.cpp"] += '#include "high/b.hpp"\n'
        status, output = self.run_check()
        self.assertEqual(status, 1)
        self.assertIn('low/a.cpp:2: includes "high/b.hpp" of high, but low does not link high', output)

    def test_sources_generated_into_a_build_folder_inside_the_tree_are_not_the_trees(self):
        self.files["build/low/generated.cpp"] = '#include "high/b.hpp"\n'
        self.layers[0] = self.layers[0][:4] + ("a.cpp;" + os.path.join(self.root, "build/low/generated.cpp"),
                                               "Threads::Threads")
        self.assertEqual(self.run_check(os.path.join(self.root, "build", "layers.txt")), (0, ""))

    def test_violations_of_the_folder_rules(self):
        cases = {
            "stale edge": (lambda: self.files.update({"high/b.hpp": "#pragma once\n"}),
                           "high: high links low, which none of its files includes"),
            "source outside the folder": (
                lambda: (self.files.update({"high/extra/c.cpp": "\n"}),
                         self.layers.__setitem__(1, self.layers[1][:4] + ("b.cpp;extra/c.cpp", "low"))),
                "high/extra/c.cpp: a source of high, outside its folder high"),
            "unowned header": (lambda: self.files.update({"nowhere/d.hpp": "\n",
                                                          "low/a.cpp": '#include "nowhere/d.hpp"\n'}),
                               "nowhere/d.hpp: no target owns this file or its folder"),
            "missing header": (lambda: self.files.update({"low/a.cpp": '#include "low/gone.hpp"\n'}),
                               'low/a.cpp:1: includes "low/gone.hpp", which is not in the tree'),
        }
        for name, (plant, expected) in cases.items():
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                plant()
                status, output = self.run_check()
                self.assertEqual(status, 1, output)
                self.assertIn(expected, output)


if __name__ == "__main__":
    unittest.main()
