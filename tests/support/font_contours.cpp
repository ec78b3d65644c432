/*
 * Looks a glyph up by index and hands its outline to the builders' flattening routines, passing
 * the font's units per em along.
 */
#include "support/font_contours.h"

#include "build.h"

std::vector<POLYGON> GlyphContours(const TTFont& font, uint16_t glyph, uint16_t resolution) {
    std::vector<POLYGON> contours;
    if (glyph < font.glyphs.size()) {
        FlattenGlyph(font.glyphs[glyph], font.unitsPerEm, resolution, contours);
    }
    return contours;
}

void PolygonizeFontContour(const TTFont& font, uint16_t glyph, uint16_t contour,
                           uint16_t resolution, double z, POLYGON& polygon) {
    if (glyph >= font.glyphs.size()) return;
    const GLYPH& record = font.glyphs[glyph];
    if (record.numberOfContours <= 0 || contour >= record.numberOfContours) return;
    // A contour the record lacks flattens as an empty one, as in FlattenGlyph.
    const CONTOUR missing;
    // `missing` is a named local because the reference must stay valid through the call below;
    // choosing between two const objects also avoids copying the contour.
    const CONTOUR& points = contour < record.contours.size() ? record.contours[contour] : missing;
    PolygonizeContour(points, font.unitsPerEm, resolution, z, polygon);
}
