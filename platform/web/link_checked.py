#!/usr/bin/env python3
"""Runs a link of the page and fails it when a list of function names that
the link is given (asyncify_remove.txt) names a function that no longer
exists or a pattern that matches none: such a list would otherwise go stale
without a word after a rename.

    link_checked.py <link command...>
"""
import os
import subprocess
import sys

# What Binaryen's ASYNCIFY pass says of a name in its lists that fits nothing.
STALE = ("list contained a non-existing function name", "list contained a non-matching pattern",
         "list contained an imported function name")


def main():
    link = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    sys.stdout.write(link.stdout)
    if link.returncode != 0:
        return link.returncode
    stale = [line for line in link.stdout.splitlines() if any(s in line for s in STALE)]
    if stale:
        sys.stderr.write("link_checked.py: a function list names what the program no longer has:\n")
        for line in stale:
            sys.stderr.write("  " + line + "\n")
        # The page written meanwhile goes, so that the next build links again.
        args = sys.argv[1:]
        if "-o" in args and args.index("-o") + 1 < len(args):
            output = args[args.index("-o") + 1]
            if os.path.exists(output):
                os.remove(output)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
