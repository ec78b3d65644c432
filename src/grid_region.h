// Exact plane work on integer grid points: real polygon offsets (through Clipper) and the
// triangulation of regions bounded by several loops. The robust faces and bevels of glyphs whose
// bisector insets cross themselves are built from these.
#ifndef AMBREL_GRID_REGION_H
#define AMBREL_GRID_REGION_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class GridPoint {
public:
    int64_t x = 0;
    int64_t y = 0;
};

// The largest coordinate, either sign, that the exact predicates on grid points take: Clipper's
// own range, 2^62 - 1. The difference of two such coordinates fits in 64 bits, and the
// difference of two products of such differences (twice a triangle's area) in 128.
constexpr int64_t GRID_REACH = 0x3FFFFFFFFFFFFFFF;

// Whether both coordinates of p lie within GRID_REACH.
inline bool WithinGridReach(const GridPoint& p) {
    return -GRID_REACH <= p.x && p.x <= GRID_REACH && -GRID_REACH <= p.y && p.y <= GRID_REACH;
}

// A closed loop of grid points; the last point joins the first.
using GridLoop = std::vector<GridPoint>;

// Offsets the region that the loops enclose under the non-zero rule (outer loops running one way,
// holes the other) inwards by `distance` grid units, with miter joins limited to `miterLimit`
// times the distance. Parts that vanish go, parts that pinch apart become separate loops, and the
// result is strictly simple: no loop crosses or touches itself or another. Points that lie within
// `cleanDistance` of the line through their neighbours are left out. Returns false when the
// offset cannot be computed (coordinates out of range).
bool OffsetInward(const std::vector<GridLoop>& loops, double distance, double miterLimit,
                  std::vector<GridLoop>& result, double cleanDistance = 1.415);

// The connected regions that the loops bound under the even-odd rule, each as the indices of its
// outer loop (first) and of the holes directly inside it. The loops must neither cross nor touch.
std::vector<std::vector<size_t>> SplitRegions(const std::vector<GridLoop>& loops);

// One corner of a region triangle: point `point` of loop `loop`.
class LoopVertex {
public:
    uint32_t loop = 0;
    uint32_t point = 0;
};

using LoopTriangle = std::array<LoopVertex, 3>;

// Cuts the region that the loops enclose under the even-odd rule into triangles whose corners are
// the loops' own points, each used as it is, so that every loop edge is the side of exactly one
// triangle. Every triangle runs counter-clockwise with positive area. The loops must be simple
// and must neither cross nor touch one another; a loop of fewer than three points, or a region
// that cannot be cut, gives false (the triangles are then incomplete).
bool TriangulateLoops(const std::vector<GridLoop>& loops, std::vector<LoopTriangle>& triangles);

#endif
