#!/usr/bin/env python3
"""Checks which of the tutor's screen-kit symbols a program links.

usage: linked_symbols.py PROGRAM (--none|--some) SYMBOL...

Reads the program's symbols with nm. With --none, fails when the program
defines any of the symbols (the class server must stand on the record layer
alone, not on the console kit); with --some, fails when it defines none of
them (run on the tutor, which has them all, it shows the check can see them).
"""
import subprocess
import sys


def defined_symbols(program):
    out = subprocess.run(["nm", "-C", "--defined-only", program], check=True, capture_output=True, text=True).stdout
    return [line.split(" ", 2)[-1] for line in out.splitlines() if line.strip()]


def main():
    program, mode, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
    found = sorted({s for s in defined_symbols(program) for w in wanted if s == w or s.startswith(w + "(")})
    if mode == "--none" and found:
        print(f"{program} links the screen kit:", *found, sep="\n  ")
        return 1
    if mode == "--some" and not found:
        print(f"{program} defines none of {', '.join(wanted)}: the check would see nothing")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
