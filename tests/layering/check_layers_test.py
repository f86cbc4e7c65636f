#!/usr/bin/env python3
"""Tests of tools/layering/check-layers on the small fixture tree beside this
file (layers state < database < model < run, one listed upward include and
one listed upward call).

    check_layers_test.py CHECK_LAYERS [CXX]

The link-level cases compile the fixture's sources with CXX (default c++)
into objects named as the build names them.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = None
COMPILER = "c++"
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


def compile_objects(root, folder):
    """Compiles every .cpp of the tree into folder/<area>.dir/src/<path>.o,
    as the build names its objects; returns their paths."""
    objects = []
    src = os.path.join(root, "src")
    for base, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(".cpp"):
                continue
            source = os.path.join(base, name)
            relative = os.path.relpath(source, src)
            target = os.path.join(folder, "lib_" + relative.split(os.sep)[0] + ".dir", "src", relative + ".o")
            os.makedirs(os.path.dirname(target), exist_ok=True)
            subprocess.run([COMPILER, "-std=c++20", "-c", "-I", src, source, "-o", target], check=True)
            objects.append(target)
    return objects


# Link-level cases: (what the case does, the change, the exit code, a line
# the check must print).
LINK_CASES = [
    ("the fixture as it stands passes, its one upward call listed", lambda root: None, 0,
     "check-layers: 1 upward link references, 1 listed, 0 areas in circles across layers"),
    ("an upward call that the list does not name fails with both files and the symbol",
     lambda root: replace(os.path.join(root, "upward-links.txt"),
                          "src/model/setup.cpp src/run/loop.cpp the set-up still starts the loop's clock itself\n",
                          ""), 1,
     "src/model/setup.cpp: model calls run, a higher layer: start_loop(int) (src/run/loop.cpp)"),
    ("a listed call that is gone must leave the list",
     lambda root: replace(os.path.join(root, "src/model/setup.cpp"), "start_loop(store_size());", "store_size();"),
     1, "listed call is gone, remove the entry: src/model/setup.cpp src/run/loop.cpp"),
    ("the database calls nothing above it, listed or not",
     lambda root: (append(os.path.join(root, "src/database/store.cpp"),
                          '#include "model/setup.h"\nvoid store_set_up() { set_up(); }\n'),
                   append(os.path.join(root, "upward-links.txt"),
                          "src/database/store.cpp src/model/setup.cpp a reason does not help\n"),
                   replace(os.path.join(root, "upward-links.txt"), "limit: 1", "limit: 2")), 1,
     "src/database/store.cpp: database calls model, a higher layer: set_up() (src/model/setup.cpp) "
     "[nothing of the ground, database or report layers calls upward]"),
    ("a listed upward call that closes a circle of areas still fails",
     lambda root: replace(os.path.join(root, "src/run/loop.cpp"), "clock_ticks = size;",
                          "clock_ticks = size;\n  if (size < 0) set_up();"), 1,
     "areas of different layers call each other in a circle: model run"),
]


class CheckLayersTest(unittest.TestCase):
    def test_link_cases(self):
        for reason, change, code, expected in LINK_CASES:
            with self.subTest(reason), tempfile.TemporaryDirectory() as folder:
                root = os.path.join(folder, "tree")
                shutil.copytree(FIXTURE, root)
                change(root)
                objects = compile_objects(root, os.path.join(folder, "objects"))
                run = subprocess.run(
                    [sys.executable, CHECK, "--root", root,
                     "--layers", os.path.join(root, "layers.txt"),
                     "--exceptions", os.path.join(root, "upward.txt"),
                     "--link-exceptions", os.path.join(root, "upward-links.txt"),
                     "--objects", ";".join(objects)],
                    capture_output=True, text=True)
                self.assertEqual(run.returncode, code, reason + "\n" + run.stdout + run.stderr)
                self.assertIn(expected, run.stdout.replace(root + os.sep, ""), reason + "\n" + run.stdout)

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
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        COMPILER = sys.argv.pop(1)
    unittest.main()
