#!/usr/bin/env python3
"""Makes the served page: its script inline, the program beside it.

    inline_script.py PAGE.html PAGE.js PAGE.wasm OUT_DIR

writes OUT_DIR/index.html (the page with PAGE.js in it) and OUT_DIR/tutor.wasm.
"""
import os
import re
import shutil
import sys


def inlined(html_path, js_path, wasm_path):
    """The page with its script in it, the program named tutor.wasm."""
    wasm_name = os.path.basename(wasm_path)
    with open(html_path, encoding="utf-8") as f:
        html = f.read()
    with open(js_path, encoding="utf-8") as f:
        script = f.read().replace("'" + wasm_name + "'", "'tutor.wasm'").replace('"' + wasm_name + '"', '"tutor.wasm"')
    tag = re.compile(r'<script[^>]*src="' + re.escape(os.path.basename(js_path)) + r'"[^>]*></script>')
    if len(tag.findall(html)) != 1:
        sys.exit(f"{html_path}: no single script tag for {os.path.basename(js_path)}")
    return tag.sub(lambda _: "<script>\n" + script.replace("</script", "<\\/script") + "\n</script>", html)


def main():
    html_path, js_path, wasm_path, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
        f.write(inlined(html_path, js_path, wasm_path))
    shutil.copyfile(wasm_path, os.path.join(out, "tutor.wasm"))


if __name__ == "__main__":
    main()
