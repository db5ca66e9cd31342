#!/usr/bin/env python3
"""The layer check finds every kind of forbidden include, and passes a clean tree.

usage: check_layers_test.py CHECK_LAYERS_PY
"""
import os
import subprocess
import sys
import tempfile

CASES = [
    # (file in the tree, its include, what the check must say: None for allowed)
    ("kit/a.cpp", "<vector>", None),
    ("kit/a.cpp", '"kit/b.h"', None),
    ("game/a.cpp", '"exercises/x.h"', None),
    ("scoreclean/a.cpp", '"game/high_score_file.h"', None),
    ("kit/a.cpp", "<curses.h>", "not a C++ standard header"),
    ("kit/a.cpp", "<unistd.h>", "not a C++ standard header"),
    ("game/a.cpp", "<alsa/asoundlib.h>", "not a C++ standard header"),
    ("shell/a.cpp", "<cups/cups.h>", "not a C++ standard header"),
    ("shell/a.cpp", '"platform/terminal/terminal.h"', "outside what shell/ declares"),
    ("kit/a.cpp", '"game/game.h"', "outside what kit/ declares"),
    ("scoreclean/a.cpp", '"game/game.h"', "outside what scoreclean/ declares"),
    ("game/sub/a.h", "<windows.h>", "not a C++ standard header"),
    ("platform/terminal/a.cpp", '"platform/terminal/b.h"', None),
    ("platform/terminal/a.cpp", '"platform/common/b.h"', None),
    ("platform/windows/a.cpp", '"game/high_score_file.h"', None),
    ("platform/web/a.cpp", "<emscripten.h>", None),
    ("platform/windows/a.cpp", '"platform/terminal/terminal.h"', "outside what platform/windows/ may include"),
    ("platform/web/a.cpp", '"platform/windows/b.h"', "outside what platform/web/ may include"),
    ("platform/common/a.h", '"platform/terminal/b.h"', "outside what platform/common/ may include"),
    ("platform/terminal/a.cpp", '"platform/b.h"', "outside what platform/terminal/ may include"),
]

LAYERS = """kit kit
highscore game kit,game/high_score_file.h
game game kit,exercises
exercises exercises kit
shell shell kit,game,exercises
scoreclean_core scoreclean kit,game/high_score_file.h
"""


def run(check, tree, layers):
    return subprocess.run([sys.executable, check, tree, layers], capture_output=True, text=True)


def main():
    check = sys.argv[1]
    failures = 0
    for path, header, expected in CASES:
        with tempfile.TemporaryDirectory() as tree:
            layers = os.path.join(tree, "layers.txt")
            with open(layers, "w") as f:
                f.write(LAYERS)
            full = os.path.join(tree, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(f"// a file\n#include {header}\n")
            result = run(check, tree, layers)
            ok = result.returncode == 0 if expected is None else (result.returncode == 1 and expected in result.stdout)
            print(f"{'ok  ' if ok else 'FAIL'} {path} includes {header}: exit {result.returncode}")
            if not ok:
                print(result.stdout)
                failures += 1
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
