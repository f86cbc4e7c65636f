"""The check that every shared-state variable names its writers, on fixture
headers: each case is one header, whether the check passes, and the names
it must report."""
import os
import subprocess
import sys
import tempfile

CASES = [
    ("a variable with a Writer line passes",
     "// Steps so far.\n// Writer: the time loop.\ninline int32_t steps = 0;\n", True, []),
    ("a run of declarations shares the block above the first",
     "// Writers: the set-up.\ninline int32_t a = 0;\ninline double b[3] = {};\n", True, []),
    ("a trailing comment names the writer",
     "inline int32_t c = 0;  // Writer: the contact update.\n", True, []),
    ("a variable whose comment names no writer fails",
     "// Count of things.\ninline int32_t things = 0;\n", False, ["things"]),
    ("a function pointer installed at run time is a variable",
     "inline void (*hook)(int32_t code) = nullptr;\n", False, ["hook"]),
    ("constants and inline functions are not variables",
     "inline constexpr int32_t k = 3;\ninline bool due() { return true; }\n"
     "inline int32_t twice(int32_t x) { return 2 * x; }\n", True, []),
    ("a Writer line above a blank line does not cover the next block",
     "// Writer: the set-up.\ninline int32_t a = 0;\n\n// Other.\ninline int32_t lost = 0;\n", False, ["lost"]),
]


def main():
    tool = sys.argv[1]
    failures = 0
    for why, text, passes, names in CASES:
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "fixture.h"), "w") as f:
                f.write("#pragma once\n\n#include <cstdint>\n\n" + text)
            run = subprocess.run([sys.executable, tool, folder], capture_output=True, text=True)
            reported = [line.split(": ")[1].split(" ")[0] for line in run.stdout.splitlines()
                        if "does not say who writes it" in line]
            if (run.returncode == 0) != passes or reported != names:
                print("FAILED: %s: exit %d, reported %s\n%s" % (why, run.returncode, reported, run.stdout))
                failures += 1
    print("%d cases, %d failed" % (len(CASES), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
