// The side walls of a glyph: one quad of two triangles for every outline edge, between the wall
// levels, with normals shared across the corners where the outline turns by less than the
// smoothing threshold.
//
// Notation: edge j of an outline runs from point j to point j + 1 (the last edge back to point
// 0); its outward normal is the edge direction turned a quarter turn to the left. An edge whose
// two ends are equal has no normal and no wall; the walls beside it meet across it.
#ifndef AMBREL_WALLS_H
#define AMBREL_WALLS_H

#include <cstdint>
#include <vector>

#include "build_common.h"
#include "polygon.h"

// The wall normals of every edge j -> j + 1 of one outline, at its start and at its end; edges
// without a wall have none.
struct WallNormals {
    std::vector<VECTOR> start;
    std::vector<VECTOR> end;
    std::vector<bool> built;
};

// Appends the wall triangles of every placed outline, outline by outline and edge by edge, to
// `sideTriangles`; `normals` receives the wall normals of each outline. Returns ERR_NONE or
// ERR_OUT_OF_MEMORY.
uint16_t BuildWalls(const std::vector<POLYGON>& outlines, const WallLevels& levels,
                    double threshold, TRIANGLELIST& sideTriangles,
                    std::vector<WallNormals>& normals);

#endif
