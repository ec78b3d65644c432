// A glyph of a TrueType font flattened for the builders, as generation does it: the bridge from
// font and glyph index to the contours that the builders take.
#ifndef AMBREL_TESTS_SUPPORT_FONT_CONTOURS_H
#define AMBREL_TESTS_SUPPORT_FONT_CONTOURS_H

#include <cstdint>
#include <vector>

#include "polygon.h"
#include "truetype.h"

// Every contour of glyph `glyph` flattened by FlattenGlyph; none for an index beyond the font.
std::vector<POLYGON> GlyphContours(const TTFont& font, uint16_t glyph, uint16_t resolution);

// Contour `contour` of glyph `glyph` flattened by PolygonizeContour at depth z; a glyph without
// that contour leaves the polygon untouched.
void PolygonizeFontContour(const TTFont& font, uint16_t glyph, uint16_t contour,
                           uint16_t resolution, double z, POLYGON& polygon);

#endif
