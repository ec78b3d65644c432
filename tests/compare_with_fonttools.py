"""Compares what Ambrel's font reader decodes from a TrueType font with what fontTools decodes.

Usage: /usr/bin/python3 compare_with_fonttools.py TTDUMP FONTFILE [FACE]

FACE chooses a face of a collection (.ttc) for both readers (default 0).

TTDUMP (built from tests/ttdump.cpp) prints the reader's facts one per line; this script prints
the same facts as fontTools (Debian's python3-fonttools) reads them and compares every line:
font-wide values, names, every glyph with its box, metrics and points, every mapped character
code of the Microsoft Unicode map, and every kerning pair. A composite glyph compares with the
flattened outline of fontTools' getCoordinates, each coordinate rounded as floor(v + 0.5), and
with the point order of every contour that went through an odd number of mirroring transforms
(negative determinant) reversed, which is how the reader keeps contours clockwise. Exits 0 when
all lines agree, 1 when any differ, 77 (skipped) when the font is absent.
"""

import math
import os
import subprocess
import sys

from fontTools.ttLib import TTFont

ON_CURVE = 0x01
KERN_MINIMUM_VALUES = 0x02


def int16(v):
    v &= 0xFFFF
    return v - 0x10000 if v >= 0x8000 else v


def name_line(font, name_id):
    # The last record of platform 3, encoding 1, language 0x409 wins; its 16-bit characters are
    # kept as their low bytes, up to the first NUL.
    kept = None
    for record in font["name"].names:
        if (record.platformID, record.platEncID, record.langID, record.nameID) == (3, 1, 0x409, name_id):
            raw = record.string if isinstance(record.string, bytes) else record.string.encode("utf_16_be")
            kept = raw[1::2].split(b"\0")[0]
    return "name %d %s" % (name_id, "(null)" if kept is None else kept.hex())


def mirrored_contours(glyf, glyph):
    """Per contour of the flattened glyph: whether an odd number of mirroring transforms apply."""
    if not glyph.isComposite():
        return [False] * max(glyph.numberOfContours, 0)
    result = []
    for component in glyph.components:
        mirrored = False
        if hasattr(component, "transform"):
            (xx, xy), (yx, yy) = component.transform
            mirrored = xx * yy - xy * yx < 0
        result.extend(m != mirrored for m in mirrored_contours(glyf, glyf[component.glyphName]))
    return result


def outline(glyf, glyph):
    """The contours of a glyph as lists of (x, y, on-curve) in the reader's order."""
    if glyph.numberOfContours == 0:
        return []
    coordinates, end_points, flags = glyph.getCoordinates(glyf)
    contours = []
    first = 0
    for last, mirrored in zip(end_points, mirrored_contours(glyf, glyph)):
        points = [(math.floor(coordinates[p][0] + 0.5), math.floor(coordinates[p][1] + 0.5),
                   bool(flags[p] & ON_CURVE)) for p in range(first, last + 1)]
        contours.append(points[::-1] if mirrored else points)
        first = last + 1
    return contours


def subtable_status(font, platform, encoding):
    for table in font["cmap"].tables:
        if (table.platformID, table.platEncID) == (platform, encoding):
            return 0 if table.format in (0, 4, 6) else 4
    return 3


def expected_lines(path, face):
    font = TTFont(path, fontNumber=face)
    head, hhea, hmtx, glyf = font["head"], font["hhea"], font["hmtx"], font["glyf"]
    order = font.getGlyphOrder()
    status = subtable_status(font, 3, 1)
    if status != 0:
        return ["status %d" % status]
    lines = ["status 0", "macStatus %d" % subtable_status(font, 1, 0)]
    lines.append("unitsPerEm %d" % head.unitsPerEm)
    lines.append("box %d %d %d %d" % (head.xMin, head.yMin, head.xMax, head.yMax))
    lines.append("indexToLocFormat %d" % head.indexToLocFormat)
    lines.append("numGlyphs %d" % font["maxp"].numGlyphs)
    lines.append("hhea %d %d %d %d" % (hhea.ascent, hhea.descent, hhea.lineGap, hhea.numberOfHMetrics))
    lines.extend(name_line(font, i) for i in range(6))

    for gid, glyph_name in enumerate(order):
        glyph = glyf[glyph_name]
        box = [getattr(glyph, f, 0) for f in ("xMin", "yMin", "xMax", "yMax")]
        contours = outline(glyf, glyph)
        advance, lsb = hmtx[glyph_name]
        rsb = int16(advance - lsb - box[2] + box[0])
        lines.append("glyph %d contours %d box %d %d %d %d advance %d lsb %d rsb %d"
                     % (gid, len(contours), box[0], box[1], box[2], box[3], advance, lsb, rsb))
        for c, points in enumerate(contours):
            for p, (x, y, on_curve) in enumerate(points):
                lines.append("point %d %d %d %d %d %s" % (gid, c, p, x, y, "on" if on_curve else "off"))

    unicode_map = font["cmap"].getcmap(3, 1)
    if unicode_map is not None:
        for code in sorted(unicode_map.cmap):
            gid = font.getGlyphID(unicode_map.cmap[code])
            if code <= 0xFFFF and gid != 0:
                lines.append("cmap %d %d" % (code, gid))

    if "kern" in font and font["kern"].kernTables:
        first_subtable = font["kern"].kernTables[0]
        if first_subtable.format == 0 and not first_subtable.coverage & KERN_MINIMUM_VALUES:
            for (left, right), value in first_subtable.kernTable.items():
                l, r = font.getGlyphID(left), font.getGlyphID(right)
                lines.append("kern %d %d %d %d" % (l, r, value, value))
    return lines


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    ttdump, path = sys.argv[1], sys.argv[2]
    face = int(sys.argv[3]) if len(sys.argv) == 4 else 0
    if not os.path.exists(path):
        print("%s is not installed; skipped" % path)
        sys.exit(77)
    command = [ttdump, path] + (["font-index=%d" % face] if face else [])
    got = subprocess.run(command, capture_output=True, text=True, check=False).stdout.splitlines()
    want = expected_lines(path, face)
    differences = 0
    for i in range(max(len(got), len(want))):
        g = got[i] if i < len(got) else "(missing)"
        w = want[i] if i < len(want) else "(missing)"
        if g != w:
            differences += 1
            if differences <= 20:
                print("line %d:\n  ttdump:    %s\n  fontTools: %s" % (i + 1, g, w))
    if differences:
        print("%s: %d of %d lines differ" % (path, differences, max(len(got), len(want))))
        sys.exit(1)
    print("%s: all %d lines agree with fontTools" % (path, len(want)))


if __name__ == "__main__":
    main()
