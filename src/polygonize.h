// Outline contours flattened into polygons: quadratic and cubic arcs walked at a fixed number of
// points each, in em units.
#ifndef AMBREL_POLYGONIZE_H
#define AMBREL_POLYGONIZE_H

#include <cstdint>
#include <vector>

#include "outline.h"
#include "polygon.h"

// One point of the quadratic arc from p0 over control point p1 to p2 at parameter t; z is p0.z.
VECTOR ApproximateQuadraticSpline(VECTOR p0, VECTOR p1, VECTOR p2, double t);
// One point of the cubic arc from p0 over control points p1 and p2 to p3 at parameter t; z is
// p0.z.
VECTOR ApproximateCubicSpline(VECTOR p0, VECTOR p1, VECTOR p2, VECTOR p3, double t);

// Flattens one contour into `polygon` in em units (design units divided by unitsPerEm, which is
// not 0), `resolution` points per quadratic or cubic arc, every point at depth z / unitsPerEm, and
// records its orientation. The walk starts at the contour's first on-curve point (at the implied
// point between its last and first points when it has none). Throws std::bad_alloc when the points
// cannot be allocated; the builders report that as ERR_OUT_OF_MEMORY.
void PolygonizeContour(const CONTOUR& contour, uint16_t unitsPerEm, uint16_t resolution, double z,
                       POLYGON& polygon);

// Every contour of a glyph flattened as PolygonizeContour does, at depth 0, in the glyph's
// contour order and with its winding kept: one polygon for each of its numberOfContours contours
// (none when that is not positive). These are what the builders take.
void FlattenGlyph(const GLYPH& glyph, uint16_t unitsPerEm, uint16_t resolution,
                  std::vector<POLYGON>& contours);

#endif
