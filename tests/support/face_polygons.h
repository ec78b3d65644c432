// The polygons that the face builder hands to the ear clipper, prepared from a real glyph with
// the public stages: every contour polygonized, each hole joined into the outline that directly
// contains it, and every outline (or lone counter-clockwise contour) placed in its face plane.
// Used to check the ear clipper on real glyphs and to measure it.
#ifndef AMBREL_TESTS_SUPPORT_FACE_POLYGONS_H
#define AMBREL_TESTS_SUPPORT_FACE_POLYGONS_H

#include <cstdint>
#include <vector>

#include "polygon.h"
#include "truetype.h"

// The face polygons of `glyph` at depth `z`, in contour order, without any face cut.
std::vector<POLYGON> FacePolygons(const TTFont& font, uint16_t glyph, uint16_t resolution,
                                  double z);

#endif
