#!/usr/bin/env python3
"""Tests of tools/layering/check-layers on the small fixture tree beside this
file (layers state < database < model < run, one listed upward include).

    check_layers_test.py CHECK_LAYERS
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = None
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixture")


def append(path, text):
    with open(path, "a", encoding="utf-8") as file:
        file.write(text)


def replace(path, old, new):
    with open(path, encoding="utf-8") as file:
        text = file.read()
    assert old in text, (path, old)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text.replace(old, new))


# (what the case does to the tree, the change, the exit code, a line the
# check must print)
CASES = [
    ("the fixture as it stands passes", lambda root: None, 0,
     "check-layers: 1 upward includes, 1 listed, none unlisted"),
    ("an added upward include fails with file, line and both areas",
     lambda root: append(os.path.join(root, "src/model/setup.h"), '#include "run/loop.h"\n'), 1,
     "src/model/setup.h:3: model includes run, a higher layer: run/loop.h"),
    ("a listed include that is gone must leave the list (it only shrinks)",
     lambda root: replace(os.path.join(root, "src/model/setup.cpp"), '#include "run/loop.h"\n', ""), 1,
     "listed include is gone, remove the entry: src/model/setup.cpp run/loop.h"),
    ("the database includes nothing above it, listed or not",
     lambda root: (append(os.path.join(root, "src/database/store.cpp"), '#include "model/setup.h"\n'),
                   append(os.path.join(root, "upward.txt"),
                          "src/database/store.cpp model/setup.h a reason does not help\n"),
                   replace(os.path.join(root, "upward.txt"), "limit: 1", "limit: 2")), 1,
     "src/database/store.cpp:4: database (a ground or database area) includes model: model/setup.h"),
    ("an entry needs its reason",
     lambda root: replace(os.path.join(root, "upward.txt"),
                          " the set-up still starts the loop's clock itself", ""), 1,
     "entry without a reason: src/model/setup.cpp run/loop.h"),
    ("the list holds no more entries than its limit",
     lambda root: replace(os.path.join(root, "upward.txt"), "limit: 1", "limit: 0"), 1,
     "1 entries, more than its limit 0"),
    ("a new folder of src/ needs a place in the layer order",
     lambda root: (os.makedirs(os.path.join(root, "src/sph")),
                   append(os.path.join(root, "src/sph/fluid.h"), "#pragma once\n")), 1,
     "src/sph: folder without a layer"),
    ("an include of the same layer or below passes",
     lambda root: append(os.path.join(root, "src/run/loop.h"), '#include "database/store.h"\n'), 0,
     "none unlisted"),
]


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for reason, change, code, expected in CASES:
            with self.subTest(reason), tempfile.TemporaryDirectory() as folder:
                root = os.path.join(folder, "tree")
                shutil.copytree(FIXTURE, root)
                change(root)
                run = subprocess.run(
                    [sys.executable, CHECK, "--root", root,
                     "--layers", os.path.join(root, "layers.txt"),
                     "--exceptions", os.path.join(root, "upward.txt")],
                    capture_output=True, text=True)
                self.assertEqual(run.returncode, code, reason + "\n" + run.stdout + run.stderr)
                self.assertIn(expected, run.stdout.replace(root + os.sep, ""), reason)


if __name__ == "__main__":
    CHECK = sys.argv.pop(1)
    unittest.main()
