// Checks on finished triangle lists: whether a set of lists forms a closed surface (every edge
// shared by exactly two triangles) and whether every number in them is finite.
#ifndef AMBREL_TESTS_MESH_CHECK_H
#define AMBREL_TESTS_MESH_CHECK_H

#include <string>
#include <vector>

#include "geometry.h"

namespace meshcheck {

// The triangles of a list in insertion order, copied out without moving the list's cursor.
std::vector<TRIANGLE> Triangles(const TRIANGLELIST& list);

// An undirected edge and the number of triangles that use it.
struct EdgeUse {
    VECTOR a, b;
    int uses = 0;
};

// Every undirected edge of the triangles of all `lists` together that is not used by exactly two
// triangles. Vertices are compared exactly; edges of zero length are ignored. An empty result
// means the lists form a closed surface.
std::vector<EdgeUse> UnpairedEdges(const std::vector<const TRIANGLELIST*>& lists);

// A readable account of the first few unpaired edges, for failure messages.
std::string Describe(const std::vector<EdgeUse>& edges, size_t limit = 10);

// Whether every vertex and normal coordinate of the list is finite.
bool AllFinite(const TRIANGLELIST& list);

// Whether every normal of the list has unit length (within `tolerance`).
bool UnitNormals(const TRIANGLELIST& list, double tolerance = 1e-12);

// Whether every corner normal of every triangle with area lies on the side of the triangle's plane
// that its facet normal faces, by at least `leastCosine` (the cosine of the angle between them),
// the facet normal taken on the side of the corner normals' sum. Lists the first few triangles
// that break it in `report`.
bool NormalsOnFacetSide(const TRIANGLELIST& list, std::string& report, double leastCosine = 1e-3);

}  // namespace meshcheck

#endif
