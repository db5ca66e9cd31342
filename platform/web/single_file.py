#!/usr/bin/env python3
"""Makes the single-file page: its script inline and its program deflated
(zlib, level 9) as base64 in a script element that is never run, which
single_file.js inflates and starts.

    single_file.py PAGE.html PAGE.js PAGE.wasm OUT.html
"""
import base64
import sys
import zlib

from inline_script import inlined


def main():
    html_path, js_path, wasm_path, out = sys.argv[1:5]
    with open(wasm_path, "rb") as f:
        packed = base64.b64encode(zlib.compress(f.read(), 9)).decode("ascii")
    html = inlined(html_path, js_path, wasm_path)
    program = f'<script type="text/plain" id="tutor-program">{packed}</script>\n'
    at = html.index("<script>\n")
    with open(out, "w", encoding="utf-8") as f:
        f.write(html[:at] + program + html[at:])


if __name__ == "__main__":
    main()
