#!/usr/bin/env python3
"""Makes the single-file page: its script inline and its program deflated
(zlib's format, by zopfli: some 5 % smaller than zlib's level 9, the same
bytes on every run) as base64 in a script element that is never run, which
single_file.js inflates and starts.

    single_file.py PAGE.html PAGE.js PAGE.wasm OUT.html
"""
import base64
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
    program = f'<script type="text/plain" id="tutor-program">{packed}</script>\n'
    at = html.index("<script>\n")
    with open(out, "w", encoding="utf-8") as f:
        f.write(html[:at] + program + html[at:])


if __name__ == "__main__":
    main()
