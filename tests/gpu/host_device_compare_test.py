#!/usr/bin/env python3
"""Tests of tools/host-device-compare on small run folders written here:
every fault it must name (file, column, row), a difference never passed as
agreement, and a run that stopped never compared as one that ended; with
the solver, its runs of a deck on both sides.
    host_device_compare_test.py TOOL KESTOVA DECKS
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None
KESTOVA = None
DECKS = None

HEADER = ("#. Time {Time}\n"
          "#$ Part id\n"
          "#! Elastic energy {Energy}\n"
          "#! Velocity in X-direction {Velocity}\n"
          "#-----|------|\n")
ROWS = [
    " 0.000000E+00         1  0.00000E+00  0.10000E+01\n",
    " 0.100000E-05         1  0.50000E+02  0.90000E+00\n",
    " 0.200000E-05         1  0.10000E+03  0.80000E+00\n",
]
REPORT = "[ SIMULATION OUTPUT ]\n\n Termination at time 2e-06\n\n TIMING INFORMATION\n"


def write(folder, name, text):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)


def run_folder(folder, rows=None, header=HEADER, report=REPORT, extra=None):
    write(folder, "part.out", header + "".join(ROWS if rows is None else rows))
    write(folder, "run.info", report)
    for name, text in (extra or {}).items():
        write(folder, name, text)


def changed(row, column, text):
    """ROWS with the value of `column` (0-based) of row `row` replaced."""
    rows = list(ROWS)
    fields = rows[row].split()
    fields[column] = text
    rows[row] = "  ".join(fields) + "\n"
    return rows


class HostDeviceCompare(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.a = os.path.join(self.tmp.name, "host")
        self.b = os.path.join(self.tmp.name, "gpu1")

    def tearDown(self):
        self.tmp.cleanup()

    def compare(self, *options):
        r = subprocess.run([sys.executable, TOOL, "compare", self.a, self.b] + list(options),
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return r.returncode, r.stdout

    def test_runs_that_agree_within_the_tolerance(self):
        # 50.001 against 50: 1e-5 of the column's largest magnitude (100).
        run_folder(self.a)
        run_folder(self.b, changed(1, 2, "0.50001E+02"))
        self.assertEqual(self.compare()[0], 1)
        code, out = self.compare("--tolerance", "2e-5")
        self.assertEqual(code, 0, out)
        self.assertIn("AGREE", out)
        code, out = self.compare("--column", "part.out:Elastic energy=2e-5")
        self.assertEqual(code, 0, out)
        code, out = self.compare("--column", "part.out:Elastic energy=5e-6", "--tolerance", "1")
        self.assertEqual(code, 1, out)

    def test_every_fault_is_named_with_its_file_column_and_row(self):
        cases = [
            # name, second folder's rows, header, options, words the message holds
            ("a value beyond its tolerance", changed(2, 3, "0.80100E+00"), HEADER, ["--tolerance", "1e-4"],
             ["part.out: row 3 (line 8, time 0.200000E-05) column \"Velocity in X-direction\" (column 4)",
              "0.80000E+00 in", "0.80100E+00 in", "0.001 of the column's largest magnitude 1, tolerance 0.0001"]),
            ("a NaN never agrees", changed(1, 2, "NaN"), HEADER, ["--tolerance", "1e9"],
             ["part.out: row 2", "column \"Elastic energy\" (column 3)", "NaN in"]),
            ("an infinity never agrees", changed(1, 2, "Infinity"), HEADER, ["--tolerance", "1e9"],
             ["part.out: row 2", "column \"Elastic energy\"", "Infinity in"]),
            ("an identifier differs", changed(0, 1, "2"), HEADER, ["--tolerance", "1e9"],
             ["part.out: row 1", "column \"Part id\" (column 2)"]),
            ("a row fewer", ROWS[:2], HEADER, [],
             ["part.out: 3 data rows in", "2 in", "row 3 (line 8 in", "has no counterpart in"]),
            ("a column absent", [r.rsplit(None, 1)[0] + "\n" for r in ROWS], HEADER.replace(
                "#! Velocity in X-direction {Velocity}\n", ""), [],
             ["part.out: column \"Velocity in X-direction\" (column 4) is absent from"]),
            ("a shorter row", changed(1, 3, ""), HEADER, [],
             ["part.out: row 2 (line 7) has 4 values in", "3 in"]),
        ]
        for name, rows, header, options, words in cases:
            with self.subTest(name):
                run_folder(self.a)
                run_folder(self.b, rows, header)
                code, out = self.compare(*options)
                self.assertEqual(code, 1, out)
                self.assertIn("DIFFER", out)
                for w in words:
                    self.assertIn(w, out)

    def test_a_file_missing_on_one_side_is_named(self):
        run_folder(self.a, extra={"energy.out": HEADER + "".join(ROWS)})
        run_folder(self.b)
        code, out = self.compare()
        self.assertEqual(code, 1, out)
        self.assertIn("energy.out: missing from " + self.b, out)
        code, out = self.compare("--files", "part.out,element.out")
        self.assertEqual(code, 1, out)
        self.assertIn("element.out: missing from " + self.a, out)
        self.assertIn("element.out: missing from " + self.b, out)

    def test_a_run_that_stopped_is_never_compared(self):
        error = "#E#*MAT_ELASTIC#deck.k#1, 7850.0#Invalid value#\n"
        cases = [
            ("exit code", {"exit.code": "1\n"}, REPORT, "the run stopped with exit code 1"),
            ("error record", {"kestova.err": "#W# # # #a warning#\n" + error}, REPORT,
             "the run stopped: kestova.err line 2 holds an error record: #E#*MAT_ELASTIC"),
            ("no termination line", {}, "[ SIMULATION OUTPUT ]\n\n Time, dt: 0.0 1e-6\n",
             "the run did not end: no \"Termination at time\" line"),
        ]
        for name, extra, report, words in cases:
            for stopped in ("first", "second"):
                with self.subTest(name + ", " + stopped):
                    # The same rows on both sides: only the stop tells them apart.
                    run_folder(self.a, report=report if stopped == "first" else REPORT,
                               extra=extra if stopped == "first" else {})
                    run_folder(self.b, report=report if stopped == "second" else REPORT,
                               extra=extra if stopped == "second" else {})
                    code, out = self.compare()
                    self.assertEqual(code, 1, out)
                    self.assertIn((self.a if stopped == "first" else self.b) + ": " + words, out)
                    shutil.rmtree(self.a)
                    shutil.rmtree(self.b)
        # A warning alone and exit code 0 are a run that ended.
        run_folder(self.a, extra={"kestova.err": "#W# # # #a warning#\n", "exit.code": "0\n"})
        run_folder(self.b)
        self.assertEqual(self.compare()[0], 0)

    def test_a_round_off_column_agrees_only_under_its_floor(self):
        # A velocity across the motion: round-off on both sides, its own
        # largest magnitude round-off too.
        quiet = [r.rsplit(None, 1)[0] + "  0.10000E-16\n" for r in ROWS]
        run_folder(self.a, quiet)
        run_folder(self.b, quiet[:2] + [quiet[2].replace("0.10000E-16", "-0.20000E-16")])
        self.assertEqual(self.compare("--tolerance", "1e-6")[0], 1)
        code, out = self.compare("--tolerance", "1e-6", "--floor", "part.out:Velocity in X-direction=1e-15")
        self.assertEqual(code, 0, out)
        self.assertEqual(self.compare("--tolerance", "1e-6", "--floor", "part.out:Velocity in X-direction=1e-17")[0], 1)
        # Measured against the velocities of the file (none here but this
        # one, 1e-17) it is no round-off; against the energies (100) it
        # would be, but a unit floor measures a column against its own kind.
        self.assertEqual(self.compare("--tolerance", "1e-6", "--unit-floor", "1e-3")[0], 1)

    def test_a_unit_floor_measures_round_off_against_its_kind(self):
        # Velocity in Y is round-off beside the velocity in X (about 1).
        header = HEADER.replace("#-----", "#! Velocity in Y-direction {Velocity}\n#-----")
        rows = [r.rstrip("\n") + "  0.10000E-16\n" for r in ROWS]
        run_folder(self.a, rows, header)
        run_folder(self.b, rows[:2] + [rows[2].replace("0.10000E-16", "-0.30000E-16")], header)
        self.assertEqual(self.compare("--tolerance", "1e-6")[0], 1)
        code, out = self.compare("--tolerance", "1e-6", "--unit-floor", "1e-12")
        self.assertEqual(code, 0, out)
        self.assertEqual(self.compare("--tolerance", "1e-6", "--unit-floor", "1e-17")[0], 1)

    def test_one_unit_of_the_last_printed_digit_agrees_only_when_asked(self):
        # 0.90000 against 0.90001: 1e-5 of the column, one unit of the print.
        run_folder(self.a)
        run_folder(self.b, changed(1, 3, "0.90001E+00"))
        self.assertEqual(self.compare("--tolerance", "1e-8")[0], 1)
        code, out = self.compare("--tolerance", "1e-8", "--last-digit", "--report")
        self.assertEqual(code, 0, out)
        self.assertIn("1 values one unit apart in the last printed digit", out)
        # Two units are a difference.
        run_folder(self.b, changed(1, 3, "0.90002E+00"))
        code, out = self.compare("--tolerance", "1e-8", "--last-digit")
        self.assertEqual(code, 1, out)
        self.assertIn("column \"Velocity in X-direction\"", out)

    def test_a_three_digit_exponent_reads_as_a_number(self):
        # 0.11750-157 is 1.175e-158: a round-off difference, not a text one.
        run_folder(self.a, changed(1, 3, "0.11750-157"))
        run_folder(self.b, changed(1, 3, "0.00000E+00"))
        code, out = self.compare("--tolerance", "1e-12")
        self.assertEqual(code, 0, out)
        run_folder(self.b, changed(1, 3, "0.11750+157"))
        code, out = self.compare("--tolerance", "1e-12")
        self.assertIn("column \"Velocity in X-direction\"", out)

    def test_clock_time_of_dt_out_is_left_out(self):
        header = "#. Time {Time}\n#! Time step size {Time step size}\n#! Clock time {Time [s]}\n"
        run_folder(self.a, extra={"dt.out": header + " 0.0  0.1E-05  0.0\n 0.1E-05  0.1E-05  0.52E-03\n"})
        run_folder(self.b, extra={"dt.out": header + " 0.0  0.1E-05  0.0\n 0.1E-05  0.1E-05  0.71E-03\n"})
        self.assertEqual(self.compare()[0], 0)
        run_folder(self.b, extra={"dt.out": header + " 0.0  0.1E-05  0.0\n 0.1E-05  0.2E-05  0.52E-03\n"})
        code, out = self.compare()
        self.assertIn("dt.out: row 2 (line 5, time 0.1E-05) column \"Time step size\"", out)

    def test_bad_options_are_refused(self):
        run_folder(self.a)
        run_folder(self.b)
        for options in (["--tolerance", "x"], ["--tolerance", "-1"], ["--column", "Elastic energy"],
                        ["--tolerance"], ["--nonsense"]):
            with self.subTest(" ".join(options)):
                code, out = self.compare(*options)
                self.assertEqual(code, 2, out)
                self.assertIn("host-device-compare: ", out)


class HostDeviceComparePair(unittest.TestCase):
    """The tool's own runs: the deck on the host and on one emulated device."""

    def pair(self, folder, deck, *sides_and_options):
        r = subprocess.run([sys.executable, TOOL, "pair", KESTOVA, os.path.join(DECKS, deck), folder] +
                           list(sides_and_options), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return r.returncode, r.stdout

    def test_a_deck_runs_on_both_sides_and_a_stopped_one_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            code, out = self.pair(tmp, "run/kicked_block.k", "host@1", "gpu1@1", "--tolerance", "1e-6",
                                  "--unit-floor", "1e-7", "--floor", "part.out:Spin vector*=1e-9")
            self.assertEqual(code, 0, out)
            with open(os.path.join(tmp, "gpu1-1", "kicked_block.k")) as f:
                self.assertTrue(f.read().startswith("*GPU\n0, 1, 0, 0\n"))
            with open(os.path.join(tmp, "gpu1-1", "exit.code")) as f:
                self.assertEqual(f.read(), "0\n")
            self.assertIn("stress", open(os.path.join(tmp, "gpu1-1", "gpu.info")).read())
            # A deck with a bad node stops on both sides (exit code 1).
            code, out = self.pair(tmp, "run/bad_node.k")
            self.assertEqual(code, 1, out)
            self.assertIn(os.path.join(tmp, "host") + ": the run stopped with exit code 1", out)
            self.assertIn(os.path.join(tmp, "gpu1") + ": the run stopped with exit code 1", out)


if __name__ == "__main__":
    TOOL, KESTOVA, DECKS = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
