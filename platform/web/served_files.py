#!/usr/bin/env python3
"""Makes the served page installable: a web app manifest, the tutor's icons
(its own VGA glyphs, "10ⁿ" in yellow on blue) and the service worker that
keeps the served files for offline starts.

    served_files.py VGA_FONT.cpp SERVICE_WORKER.js OUT_DIR

OUT_DIR holds index.html and tutor.wasm already (inline_script.py); this adds
manifest.webmanifest, icon-192.png, icon-512.png and service_worker.js, and
links the manifest and the worker from index.html.
"""
import hashlib
import json
import os
import re
import struct
import sys
import zlib

ICON_TEXT = [0x31, 0x30, 0xFC]  # "10ⁿ" in code page 437
YELLOW, BLUE = (0xFF, 0xFF, 0x55), (0x00, 0x00, 0xAA)


def glyphs(font_cpp):
    """The 16 rows of each code's glyph, from the generated table."""
    with open(font_cpp) as f:
        text = f.read()
    return {int(m.group(2)): [int(v, 16) for v in m.group(1).split(",")]
            for m in re.finditer(r"\{0x[0-9A-F]+, \{([^}]*)\}\},\s*// (\d+)", text)}


def icon(size, table):
    """A square PNG: the text's glyphs as large as whole pixels let them be, centred."""
    scale = size * 3 // 4 // (8 * len(ICON_TEXT))
    width, height = 8 * len(ICON_TEXT) * scale, 16 * scale
    left, top = (size - width) // 2, (size - height) // 2
    rows = []
    for y in range(size):
        row = bytearray(b"\x00")
        for x in range(size):
            gx, gy = (x - left) // scale, (y - top) // scale
            on = 0 <= gx < 8 * len(ICON_TEXT) and 0 <= gy < 16 and \
                table[ICON_TEXT[gx // 8]][gy] & (0x80 >> (gx % 8))
            row += bytes(YELLOW if on else BLUE)
        rows.append(bytes(row))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    font_cpp, worker_js, out = sys.argv[1:4]
    table = glyphs(font_cpp)
    for size in (192, 512):
        with open(os.path.join(out, f"icon-{size}.png"), "wb") as f:
            f.write(icon(size, table))
    manifest = {
        "name": "Talliveronska: powers of ten", "short_name": "Talliveronska",
        "description": "A tutor for powers of ten", "lang": "en",
        "start_url": "./", "scope": "./", "display": "standalone",
        "background_color": "#000000", "theme_color": "#000000",
        "icons": [{"src": f"icon-{size}.png", "sizes": f"{size}x{size}", "type": "image/png"} for size in (192, 512)],
    }
    with open(os.path.join(out, "manifest.webmanifest"), "w") as f:
        json.dump(manifest, f, indent=1)
    page = os.path.join(out, "index.html")
    with open(page, encoding="utf-8") as f:
        html = f.read()
    html = html.replace("<title>", '<link rel="manifest" href="manifest.webmanifest">\n<title>', 1)
    with open(page, "w", encoding="utf-8") as f:
        f.write(html)
    files = ["./", "index.html", "tutor.wasm", "manifest.webmanifest", "icon-192.png", "icon-512.png"]
    digest = hashlib.sha256()
    for name in files[1:]:
        with open(os.path.join(out, name), "rb") as f:
            digest.update(f.read())
    with open(worker_js, encoding="utf-8") as f:
        worker = f.read()
    worker = worker.replace("'TUTOR_VERSION'", json.dumps("talliveronska-" + digest.hexdigest()[:16]))
    worker = worker.replace("TUTOR_FILES", json.dumps(files))
    with open(os.path.join(out, "service_worker.js"), "w", encoding="utf-8") as f:
        f.write(worker)


if __name__ == "__main__":
    main()
