"""Checks the solids of glyphs whose contours overlap, run the wrong way or touch themselves
against the area a renderer fills.

Usage: /usr/bin/python3 compare_fill_with_reference.py FILLCHECK FONTFILE RESOLUTION CODES [WORD ...]

CODES is a comma-separated list of character codes; the WORDs are option words for FILLCHECK
(built from tests/fillcheck.cpp), which builds each character at RESOLUTION and reports whether
its solid is closed, how much area its front face and front bevel cover and whether any two of
their triangles overlap seen from the front. The reference is computed here, independently of
Clipper: fontTools (Debian's python3-fonttools) flattens the contours as the reader gives them (a
mirrored component reversed), Shapely (python3-shapely, GEOS) cuts the plane along all of them
into faces, and each face counts when the winding number of the contours around an interior
point of it is not zero. Every character must keep its faces, be closed, have no overlapping
front triangles and cover the non-zero area within 0.5 %. Exits 0 when all agree, 1 otherwise,
77 (skipped) when the font or a module is absent.
"""

import logging
import os
import subprocess
import sys

try:
    from shapely.geometry import LineString
    from shapely.ops import polygonize, unary_union
except ImportError:
    sys.exit(77)

from compare_outlines_with_fonttools import FlatteningPen, simple_glyph, tidy
from compare_with_fonttools import outline
from fontTools.ttLib import TTFont, TTLibError
from fontTools.ttLib.tables._g_l_y_f import Glyph, table__g_l_y_f

TOLERANCE = 0.005

# fontTools' complaints about old fonts' timestamps are no concern here.
logging.getLogger("fontTools").setLevel(logging.ERROR)


def winding(point, contours):
    """The winding number of the contours around the point (counter-clockwise counts +1)."""
    x, y = point
    total = 0
    for contour in contours:
        n = len(contour)
        for i in range(n):
            (x0, y0), (x1, y1) = contour[i], contour[(i + 1) % n]
            if y0 <= y < y1 and (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0) > 0:
                total += 1
            elif y1 <= y < y0 and (x1 - x0) * (y - y0) - (x - x0) * (y1 - y0) < 0:
                total -= 1
    return total


def nonzero_area(contours):
    contours = [c for c in contours if len(c) >= 3]
    if not contours:
        return 0.0
    lines = unary_union([LineString(c + [c[0]]) for c in contours])
    area = 0.0
    for face in polygonize(lines):
        if winding(face.representative_point().coords[0], contours) != 0:
            area += face.area
    return area


def glyph_table(font):
    """The glyf table. One whose locations fontTools refuses (POV-Ray's cyrvetic.ttf has glyphs
    that end before they start or run past the table) is read glyph by glyph, each such glyph
    empty."""
    try:
        return font["glyf"]
    except TTLibError:
        data = font.reader["glyf"]
        loca = font["loca"]
        table = table__g_l_y_f()
        table.glyphOrder = font.getGlyphOrder()
        table.glyphs = {}
        for i, name in enumerate(table.glyphOrder):
            start, end = int(loca[i]), int(loca[i + 1])
            table.glyphs[name] = Glyph(data[start:end] if start <= end <= len(data) else b"")
        font.tables["glyf"] = table
        return table


def reference_areas(path, codes, resolution):
    font = TTFont(path)
    glyf = glyph_table(font)
    upem = font["head"].unitsPerEm
    cmap = font.getBestCmap()
    areas = {}
    for code in codes:
        # An unmapped code stands for the missing-character glyph, as in the reader.
        glyph = glyf[cmap.get(code, font.getGlyphOrder()[0])]
        if glyph.isComposite():
            glyph = simple_glyph(outline(glyf, glyph))
        pen = FlatteningPen(None, resolution)
        glyph.draw(pen, glyf)
        contours = [tidy([(x / upem, y / upem) for x, y in points]) for points in pen.contours]
        areas[code] = nonzero_area(contours)
    return areas


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    fillcheck, path, resolution, codes = sys.argv[1:5]
    words = sys.argv[5:]
    if not os.path.exists(path):
        sys.exit(77)
    codes = [int(c) for c in codes.split(",")]
    expected = reference_areas(path, codes, int(resolution))
    lines = subprocess.run([fillcheck, path] + [str(c) for c in codes] +
                           ["--", "resolution=" + resolution] + words,
                           check=True, capture_output=True, text=True).stdout.splitlines()
    failures = 0
    for line in lines:
        code, status, dropped, open_edges, area, overlaps = line.split()
        code = int(code)
        problems = []
        if status != "0":
            problems.append("status " + status)
        if dropped != "0":
            problems.append("walls only")
        if open_edges != "0":
            problems.append("%s open edges" % open_edges)
        if overlaps != "0":
            problems.append("%s pairs of front triangles overlap" % overlaps)
        reference = expected[code]
        if abs(float(area) - reference) > TOLERANCE * reference:
            problems.append("area %.6g instead of %.6g" % (float(area), reference))
        if problems:
            failures += 1
            print("%s code %d: %s" % (os.path.basename(path), code, ", ".join(problems)))
    if len(lines) != len(codes):
        print("%d results for %d codes" % (len(lines), len(codes)))
        failures += 1
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
