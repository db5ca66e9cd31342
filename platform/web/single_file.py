#!/usr/bin/env python3
"""Makes the single-file page: its script inline and its program deflated
(zlib's format, by zopfli: some 5 % smaller than zlib's level 9, the same
bytes on every run) as base64 in a script element that is never run, and
right after it single_file_start.js, which inflates and compiles it while
the page goes on; single_file.js starts it.

    single_file.py PAGE.html PAGE.js PAGE.wasm OUT.html
"""
import base64
import os
import shutil
import subprocess
import sys

from inline_script import inlined


def main():
    html_path, js_path, wasm_path, out = sys.argv[1:5]
    zopfli = shutil.which("zopfli")
    if not zopfli:
        sys.exit("single_file.py: zopfli is missing (Debian package zopfli; ./dev web installs it)")
    deflated = subprocess.run([zopfli, "--zlib", "-c", wasm_path], stdout=subprocess.PIPE, check=True).stdout
    packed = base64.b64encode(deflated).decode("ascii")
    html = inlined(html_path, js_path, wasm_path)
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "single_file_start.js"), encoding="utf-8") as f:
        start = f.read()
    program = f'<script type="text/plain" id="tutor-program">{packed}</script>\n<script>\n{start}</script>\n'
    at = html.index("<script>\n")
    with open(out, "w", encoding="utf-8") as f:
        f.write(html[:at] + program + html[at:])


if __name__ == "__main__":
    main()
