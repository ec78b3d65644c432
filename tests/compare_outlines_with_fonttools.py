"""Checks Ambrel's contour polygonization against fontTools' reading of the same outlines.

Usage: /usr/bin/python3 compare_outlines_with_fonttools.py OUTLINEDUMP FONTFILE RESOLUTION

OUTLINEDUMP (built from tests/outlinedump.cpp) prints every contour of every glyph flattened at
RESOLUTION points per quadratic arc. This script draws the same glyphs with fontTools (Debian's
python3-fonttools): its glyf pen protocol starts each contour at its first on-curve point (or,
for a contour of control points only, at the implied point between its last and first points)
and splits runs of control points at their implied on-curve points. Every line starts with its
start point and every arc with the points at t = j / RESOLUTION, j = 0 .. RESOLUTION - 1, taken
from fontTools' own quadratic evaluation; a last point equal to the first is dropped and runs of
equal points are reduced to one, as the polygonizer tidies its polygons. A composite glyph is
drawn as the simple glyph of its resolved contours, as compare_with_fonttools.py derives them
from fontTools. Exits 0 when every contour agrees within 1e-12 em, 1 when any differs, 77
(skipped) when the font is absent.
"""

import os
import subprocess
import sys

from compare_with_fonttools import outline
from fontTools.misc.bezierTools import quadraticPointAtT
from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphCoordinates

TOLERANCE = 1e-12


class FlatteningPen(BasePen):
    """Collects the flattened points of each contour, in font units."""

    def __init__(self, glyph_set, resolution):
        super().__init__(glyph_set)
        self.resolution = resolution
        self.contours = []
        self.points = None
        self.start = None

    def _moveTo(self, pt):
        self.points = []
        self.start = pt

    def _lineTo(self, pt):
        self.points.append(self._getCurrentPoint())

    def _qCurveToOne(self, pt1, pt2):
        p0 = self._getCurrentPoint()
        for j in range(self.resolution):
            self.points.append(quadraticPointAtT(p0, pt1, pt2, j / self.resolution))

    def _closePath(self):
        if self._getCurrentPoint() != self.start:
            self.points.append(self._getCurrentPoint())
        self.contours.append(self.points)

    _endPath = _closePath


def tidy(points):
    if len(points) >= 2 and points[-1] == points[0]:
        points = points[:-1]
    kept = []
    for p in points:
        if not kept or p != kept[-1]:
            kept.append(p)
    return kept


def simple_glyph(contours):
    """A simple glyph holding the given contours of (x, y, on-curve) points."""
    glyph = Glyph()
    glyph.numberOfContours = len(contours)
    points = [p for contour in contours for p in contour]
    glyph.coordinates = GlyphCoordinates([(x, y) for x, y, _ in points])
    glyph.flags = bytearray(1 if on_curve else 0 for _, _, on_curve in points)
    glyph.endPtsOfContours = []
    last = -1
    for contour in contours:
        last += len(contour)
        glyph.endPtsOfContours.append(last)
    return glyph


def expected_contours(path, resolution):
    font = TTFont(path)
    glyf = font["glyf"]
    upem = font["head"].unitsPerEm
    result = {}
    for index, name in enumerate(font.getGlyphOrder()):
        glyph = glyf[name]
        if glyph.isComposite():
            glyph = simple_glyph(outline(glyf, glyph))
        if glyph.numberOfContours <= 0:
            continue
        pen = FlatteningPen(None, resolution)
        glyph.draw(pen, glyf)
        for c, points in enumerate(pen.contours):
            result[(index, c)] = tidy([(x / upem, y / upem) for x, y in points])
    return result


def dumped_contours(dump, path, resolution):
    lines = subprocess.run([dump, path, str(resolution)], check=True, capture_output=True,
                           text=True).stdout.splitlines()
    result = {}
    i = 1
    while i < len(lines):
        _, glyph, contour, count = lines[i].split()
        count = int(count)
        result[(int(glyph), int(contour))] = [tuple(map(float, line.split()))
                                              for line in lines[i + 1:i + 1 + count]]
        i += 1 + count
    return result


def merged_within_tolerance(points):
    kept = []
    for p in points:
        if not kept or abs(p[0] - kept[-1][0]) > TOLERANCE or abs(p[1] - kept[-1][1]) > TOLERANCE:
            kept.append(p)
    return kept


def differ(ours, theirs):
    if len(ours) != len(theirs):
        # The two inner points of an arc whose ends coincide are equal but for rounding, and
        # whether they come out exactly equal (and are tidied into one) depends on the order of
        # operations, which differs between the two evaluations: such neighbours may stand for
        # one point on either side.
        if len(merged_within_tolerance(ours)) == len(merged_within_tolerance(theirs)):
            return differ(merged_within_tolerance(ours), merged_within_tolerance(theirs))
        return "%d points instead of %d" % (len(ours), len(theirs))
    for k, (a, b) in enumerate(zip(ours, theirs)):
        if abs(a[0] - b[0]) > TOLERANCE or abs(a[1] - b[1]) > TOLERANCE:
            return "point %d is %r instead of %r" % (k, a, b)
    return None


def main():
    dump, path, resolution = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if not os.path.exists(path):
        print("font not installed: %s" % path)
        return 77
    theirs = expected_contours(path, resolution)
    ours = dumped_contours(dump, path, resolution)
    failures = []
    for key in sorted(set(theirs) | set(ours)):
        if key not in ours or key not in theirs:
            failures.append("glyph %d contour %d: only in %s" % (key + ("fontTools" if key in theirs else "Ambrel",)))
            continue
        problem = differ(ours[key], theirs[key])
        if problem:
            failures.append("glyph %d contour %d: %s" % (key + (problem,)))
    for line in failures[:20]:
        print(line)
    print("%d contours compared, %d differ" % (len(theirs), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
