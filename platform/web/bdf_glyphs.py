#!/usr/bin/env python3
"""Writes the glyph table of the browser's screen from the VGA font.

    bdf_glyphs.py OTF2BDF FONT.ttf OUT.cpp

otf2bdf renders the font (Px_IBM_VGA8.ttf of fonts-pc) as a BDF bitmap font
at 16 pixels; each of the 256 code page 437 codes then gets its Unicode code
point and the 16 rows of its 8x16 glyph (bit 7 of a row is the left pixel).
A code whose glyph the font lacks stops the build.
"""
import os
import subprocess
import sys
import tempfile

# Codes 0-31 and 127 show as their pictures (0 as a blank); the rest are
# the characters of code page 437 proper.
PICTURES = [
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]


def code_points():
    points = []
    for code in range(256):
        if code < 32:
            points.append(PICTURES[code])
        elif code == 127:
            points.append(0x2302)
        else:
            points.append(ord(bytes([code]).decode("cp437")))
    return points


def read_bdf(path):
    """Glyphs by code point: 16 rows of the 8x16 cell."""
    ascent, glyphs = 12, {}
    with open(path, encoding="latin-1") as bdf:
        lines = iter(bdf.read().splitlines())
    for line in lines:
        if line.startswith("FONT_ASCENT"):
            ascent = int(line.split()[1])
        if not line.startswith("STARTCHAR"):
            continue
        encoding, box, rows = None, None, []
        for line in lines:
            if line.startswith("ENCODING"):
                encoding = int(line.split()[1])
            elif line.startswith("BBX"):
                box = [int(v) for v in line.split()[1:]]
            elif line == "BITMAP":
                for line in lines:
                    if line == "ENDCHAR":
                        break
                    rows.append(int(line, 16))
                break
        width, height, x_off, y_off = box
        cell = [0] * 16
        top = ascent - (height + y_off)
        byte_count = (width + 7) // 8
        for i, bits in enumerate(rows):
            row = top + i
            if 0 <= row < 16:
                left = bits >> (8 * byte_count - 8) if byte_count > 1 else bits
                cell[row] = (left >> x_off) & 0xFF
        glyphs[encoding] = cell
    return glyphs


def main():
    otf2bdf, font, out = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as work:
        bdf = os.path.join(work, "font.bdf")
        # otf2bdf's exit status says nothing (it is 8 on success too): its output does.
        subprocess.run([otf2bdf, "-p", "16", "-r", "72", "-o", bdf, font], check=False)
        if not os.path.exists(bdf) or os.path.getsize(bdf) == 0:
            sys.exit(f"otf2bdf wrote nothing for {font}")
        glyphs = read_bdf(bdf)
    missing = [f"{code}: U+{point:04X}" for code, point in enumerate(code_points())
               if point not in glyphs and code not in (0, 32, 255)]
    if missing:
        sys.exit(f"{font} lacks glyphs for " + ", ".join(missing))
    text = ["// Written by platform/web/bdf_glyphs.py from " + font.split("/")[-1] + "; do not edit.",
            "// Px IBM VGA8 (c) 2015-2016 VileR, The Ultimate Oldschool PC Font Pack,",
            "// CC BY-SA 4.0 (Debian package fonts-pc).",
            '#include "platform/web/vga_font.h"', "",
            "namespace web {", "",
            "const std::array<vga_glyph, 256> vga_font = {{"]
    for code, point in enumerate(code_points()):
        rows = glyphs.get(point, [0] * 16)
        text.append("    {0x%04X, {%s}},  // %d" % (point, ", ".join("0x%02X" % r for r in rows), code))
    text += ["}};", "", "}  // namespace web", ""]
    with open(out, "w") as f:
        f.write("\n".join(text))


if __name__ == "__main__":
    main()
