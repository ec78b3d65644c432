#!/usr/bin/env python3
"""Checks the glyph records Ambrel fills for a CFF font, or for a variable font at axis settings,
against fontTools (Debian's python3-fonttools) drawing the same glyphs into a RecordingPen (components decomposed).

Usage: compare_drawn_outlines_with_fonttools.py TTDUMP FONTFILE [tag=value,...]

For every glyph the contours must be the same segments (lines, quadratic arcs, cubic arcs with
their control points) in the same order, each contour possibly starting at another of its
on-curve points. PostScript outlines run counter-clockwise around the filled area and Ambrel
turns them to the TrueType direction, so fontTools' drawing is reversed before comparing. The
advance widths must be fontTools' hmtx (with HVAR at the axis settings). Exit status 77 (skipped)
when fontTools or the font is missing.
"""
import os
import subprocess
import sys

try:
    from fontTools.pens.recordingPen import DecomposingRecordingPen
    from fontTools.pens.reverseContourPen import ReverseContourPen
    from fontTools.ttLib import TTFont
except ImportError:
    print("fontTools is not installed")
    sys.exit(77)

# HarfBuzz hands coordinates over as floats; fontTools computes CFF's in doubles. A static
# instance of a variable font holds whole font units, each rounded from what HarfBuzz draws
# unrounded.
TOLERANCE = 1.0 / 256
INSTANCE_TOLERANCE = 0.5 + TOLERANCE


def ambrel_glyphs(ttdump, path, variation):
    command = [ttdump, path] + (["font-variation=" + variation] if variation else [])
    out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    glyphs = {}
    advances = {}
    for line in out.splitlines():
        f = line.split()
        if f[0] == "glyph":
            g = int(f[1])
            glyphs[g] = [[] for _ in range(int(f[3]))]
            advances[g] = int(f[10])
        elif f[0] == "point":
            glyphs[int(f[1])][int(f[2])].append((float(f[4]), float(f[5]), f[6]))
    return glyphs, advances


def record_segments(points):
    """A glyph record's contour as segments (kind, points), each ending at an on-curve point;
    the last one ends at point 0."""
    segments = []
    pending = []
    for x, y, kind in points[1:] + [points[0]]:
        if kind == "on":
            if not pending:
                segments.append(("line", ((x, y),)))
            elif pending[0][2] == "off":
                segments.append(("qcurve", tuple((px, py) for px, py, _ in pending) + ((x, y),)))
            else:
                segments.append(("curve", tuple((px, py) for px, py, _ in pending) + ((x, y),)))
            pending = []
        else:
            pending.append((x, y, kind))
    return segments


def pen_contours(recording):
    """fontTools' drawing as contours of segments, quadratic splines split at their implied
    on-curve points, and each contour closed by a line when it does not end at its start."""
    contours = []
    start = current = None
    segments = []
    for op, args in recording.value:
        if op == "moveTo":
            start = current = args[0]
            segments = []
        elif op == "lineTo":
            segments.append(("line", (args[0],)))
            current = args[0]
        elif op == "curveTo":
            segments.append(("curve", tuple(args)))
            current = args[-1]
        elif op == "qCurveTo":
            controls = list(args[:-1])
            end = args[-1]
            if end is None:  # a contour of off-curve points only: it starts at an implied point
                end = mid(controls[-1], controls[0])
                start = current = end
                segments = []
            for i, c in enumerate(controls):
                to = end if i == len(controls) - 1 else mid(c, controls[i + 1])
                segments.append(("qcurve", (c, to)))
            current = end
        elif op in ("closePath", "endPath"):
            if current != start:
                segments.append(("line", (start,)))
            if segments:
                contours.append(segments)
            segments = []
    return contours


def mid(a, b):
    return ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)


def close(a, b):
    return abs(a[0] - b[0]) <= tolerance and abs(a[1] - b[1]) <= tolerance


def without_null_lines(segments):
    """Lines of no length (within the tolerance) drop out: fontTools keeps the closing line of a
    CFF contour whose 16.16 arithmetic ends a hair from its start, HarfBuzz's floats do not."""
    kept = []
    for k, s in enumerate(segments):
        before = segments[k - 1][1][-1]
        if s[0] == "line" and close(before, s[1][0]) and len(segments) > 1:
            continue
        kept.append(s)
    return kept


def same_segments(ours, theirs):
    ours, theirs = without_null_lines(ours), without_null_lines(theirs)
    if len(ours) != len(theirs):
        return False
    for shift in range(len(ours)):
        rotated = ours[shift:] + ours[:shift]
        if all(a[0] == b[0] and len(a[1]) == len(b[1]) and all(close(p, q) for p, q in zip(a[1], b[1]))
               for a, b in zip(rotated, theirs)):
            return True
    return False


tolerance = TOLERANCE


def main():
    ttdump, path = sys.argv[1], sys.argv[2]
    variation = sys.argv[3] if len(sys.argv) > 3 else ""
    if not os.path.exists(path):
        print("font not installed:", path)
        sys.exit(77)
    font = TTFont(path)
    postscript = "CFF " in font or "CFF2" in font
    location = {}
    for item in filter(None, variation.split(",")):
        tag, value = item.split("=")
        location[tag] = float(value)
    global tolerance
    tolerance = TOLERANCE
    if location:
        from fontTools.varLib import instancer
        font = instancer.instantiateVariableFont(font, location)
        tolerance = INSTANCE_TOLERANCE
    glyph_set = font.getGlyphSet()
    glyphs, advances = ambrel_glyphs(ttdump, path, variation)
    order = font.getGlyphOrder()
    failures = 0
    curves = 0
    for g, name in enumerate(order):
        recording = DecomposingRecordingPen(glyph_set)
        glyph_set[name].draw(ReverseContourPen(recording) if postscript else recording)
        theirs = pen_contours(recording)
        ours = [record_segments(c) for c in glyphs[g]]
        curves += sum(1 for c in ours for s in c if s[0] != "line")
        problem = None
        if len(ours) != len(theirs):
            problem = "%d contours, fontTools %d" % (len(ours), len(theirs))
        else:
            for k, (a, b) in enumerate(zip(ours, theirs)):
                if not same_segments(a, b):
                    problem = "contour %d: %s\n  fontTools: %s" % (k, a, b)
                    break
        expected_advance = glyph_set[name].width
        if problem is None and advances[g] != expected_advance:
            problem = "advance %d, fontTools %d" % (advances[g], expected_advance)
        if problem:
            failures += 1
            if failures <= 5:
                print("glyph %d (%s): %s" % (g, name, problem))
    print("%d glyphs, %d curved segments, %d differ" % (len(order), curves, failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
