// Fill regions: whether a glyph's flattened contours already bound the area a rasterizer fills,
// and, where they do not, the region that they fill under the non-zero or the even-odd rule.
#ifndef AMBREL_FILL_REGION_H
#define AMBREL_FILL_REGION_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "polygon.h"

// What keeps a set of contours from being clean, the first one found.
constexpr uint16_t DEFECT_NONE = 0;
// A point lies too far out for the exact integer grid.
constexpr uint16_t DEFECT_OUT_OF_RANGE = 1;
// Two consecutive points (the last and the first included) fall on one grid point.
constexpr uint16_t DEFECT_REPEATED_POINT = 2;
// A contour of one or two points, or of no area (contours without points are passed over).
constexpr uint16_t DEFECT_ZERO_AREA = 3;
// A contour crosses or touches itself.
constexpr uint16_t DEFECT_SELF_CONTACT = 4;
// A contour crosses or touches another.
constexpr uint16_t DEFECT_CONTACT = 5;
// A contour's winding disagrees with its nesting depth: even depths must run clockwise, odd
// depths counter-clockwise.
constexpr uint16_t DEFECT_WINDING = 6;

class ContourDefect {
public:
    uint16_t kind = DEFECT_NONE;
    size_t contour = 0;  // the contour at fault
    size_t other = 0;    // the contour it meets (DEFECT_CONTACT), else `contour` again
};

// The first defect of the contours, judged with exact predicates on the integer grid of the
// robust faces (x and y only). Contours without defects fill exactly the area they enclose,
// under either rule, and are built as they stand.
ContourDefect FindContourDefect(const std::vector<POLYGON>& contours);

// A short English name of a defect kind, for test reports.
const char* DefectName(uint16_t kind);

// The region that the contours fill under `fillRule` (NONZERO or EVENODD): outer boundaries
// clockwise, holes counter-clockwise, every loop simple and touching no other; parts without area
// vanish, and boundaries that met in a single point are moved apart there by about a millionth of
// an em. A region point that is a contour point keeps that point's exact coordinates; the others
// lie on the grid (on a grid 8 or 64 times coarser for the rare region that the rounding of its
// crossings leaves unsound on the fine one). Every point takes the z of the first contour point.
// Returns false, leaving `region` empty, when no such region can be built.
bool FillContours(const std::vector<POLYGON>& contours, uint16_t fillRule,
                  std::vector<POLYGON>& region);

// Whether the triangles of the lists together close up: every edge of non-zero length is the side
// of exactly two triangles (points compared exactly).
bool SurfaceIsClosed(const std::vector<const TRIANGLELIST*>& lists);

#endif
