// The robust bevel path: a real offset of a glyph region (Clipper's, on the exact integer grid
// of grid_region) and the band between it and the outlines. Parts thinner than twice the cut
// vanish in the offset; with a positive cut the band is built between offsets stepped one after
// another, finer where the region changes shape, so that the bevel rises to a ridge there, and
// along a quarter circle for several segments. A negative cut gives one band under a face that
// overhangs the walls.
//
// Notation: a region group is an outline with the holes it holds directly (or a counter-clockwise
// contour that lies in no other, alone); its loops on the grid are numbered as the group lists
// its contours. The profile parameter s runs from 0 at the wall level to 1 at the face plane.
#ifndef AMBREL_ROBUST_BEVEL_H
#define AMBREL_ROBUST_BEVEL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "build_common.h"
#include "polygon.h"
#include "walls.h"

// What one side of the robust path needs: its cut, its planes and normals, its lists. A side
// without a band keeps the ring bevel of its walls, and only its face is built here.
struct RobustSide {
    double cut;
    uint16_t segments;
    double zFace;
    double zWall;
    bool front;
    bool buildFace;
    bool band;
    bool flat;
    VECTOR faceNormal;
    TRIANGLELIST* faces;
    TRIANGLELIST* bevels;
};

// The contours that each face region is made of, from the outlines as polygonized.
std::vector<std::vector<size_t>> RegionGroups(const std::vector<POLYGON>& outlines);

// Builds the face (when it is on) and, where the side has one, the bevel band of one side for one
// region group, from the outlines as polygonized (`outlines`) and placed (`placedOutlines`) and
// the wall normals of the placed outlines. False when an offset or a triangulation fails; the
// triangles appended until then stay in the side's lists. Allocation failures throw
// std::bad_alloc.
bool BuildRobustRegion(const std::vector<POLYGON>& placedOutlines,
                       const std::vector<POLYGON>& outlines, const std::vector<size_t>& group,
                       const std::vector<WallNormals>& walls, const VECTOR& placement,
                       const RobustSide& side);

#endif
