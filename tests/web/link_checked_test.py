#!/usr/bin/env python3
"""The page's link fails when its list of functions for ASYNCIFY names one
the program does not have (platform/web/link_checked.py), tried with a real
link by em++.

    link_checked_test.py <link_checked.py> <em++> <scratch folder>
"""
import os
import subprocess
import sys
import unittest

CHECK, EMXX, SCRATCH = sys.argv[1:4]


class LinkChecked(unittest.TestCase):
    def link(self, listed):
        os.makedirs(SCRATCH, exist_ok=True)
        source = os.path.join(SCRATCH, "program.cpp")
        with open(source, "w") as f:
            f.write("__attribute__((noinline)) int waits_for_nothing(int x) { return x + 1; }\n"
                    "int (*volatile through)(int) = waits_for_nothing;\n"
                    "int main(int argc, char**) { return through(argc); }\n")
        listing = os.path.join(SCRATCH, "remove.txt")
        with open(listing, "w") as f:
            f.write("\n".join(listed) + "\n")
        output = os.path.join(SCRATCH, "program.js")
        if os.path.exists(output):
            os.remove(output)
        run = subprocess.run([sys.executable, CHECK, EMXX, "-O1", "-sASYNCIFY",
                              "-sASYNCIFY_REMOVE=@" + listing, source, "-o", output],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return run, os.path.exists(output)

    def test_a_list_of_names_the_program_has_links(self):
        run, written = self.link(["waits_for_nothing(int)", "main"])
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertTrue(written)

    def test_a_name_the_program_no_longer_has_fails_the_link(self):
        run, written = self.link(["waits_for_nothing(int)", "waits_for_a_key_renamed()"])
        self.assertNotEqual(run.returncode, 0, run.stdout)
        self.assertIn("waits_for_a_key_renamed", run.stdout)
        self.assertFalse(written, "the program of the failed link is left behind")

    def test_a_pattern_that_fits_no_function_fails_the_link(self):
        run, written = self.link(["main", "gone::*"])
        self.assertNotEqual(run.returncode, 0, run.stdout)
        self.assertFalse(written)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
