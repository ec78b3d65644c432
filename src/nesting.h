// How the contours of one glyph nest: which contours hold each one, which holes belong to which
// outline directly, and which contours become faces.
//
// Notation: a polygon "encloses area" when it has at least three points; only such polygons hold
// or are held. Polygon k holds polygon l (k != l) when l's first point lies inside k by the
// crossing count of POLYGON::isInside. The relation is taken as it stands, whatever the contours
// do: crossing contours, duplicates and points that are not finite give exactly what the pairwise
// tests give. A clockwise polygon (orientation 0) is an outline, a counter-clockwise one
// (orientation 1) a hole.
#ifndef AMBREL_NESTING_H
#define AMBREL_NESTING_H

#include <cstdint>
#include <vector>

#include "polygon.h"

// A polygon of fewer than three points encloses nothing: it is neither an outline nor a hole.
inline bool enclosesArea(const POLYGON& polygon) { return polygon.numpoints() >= 3; }

class Nesting {
public:
    // holders[l]: the polygons that hold polygon l, in ascending order.
    std::vector<std::vector<uint32_t>> holders;
    // holes[k]: for an outline k, the holes it holds directly, in ascending order: those that no
    // third polygon m lies between (m holding the hole and held by k). A polygon between counts
    // whether or not the hole has been joined into it already: a hole joined into two outlines
    // would be cut out of both faces, and the outer face then usually has no ear left.
    std::vector<std::vector<uint32_t>> holes;
    // face[i]: 1 when polygon i encloses area and is an outline or is held by no other polygon.
    std::vector<uint8_t> face;
};

// The nesting of `polygons`, in time near the number of holder pairs rather than the cube of the
// polygon count: each first point is tested only against the polygons whose box holds it, and
// only against the edges those polygons have at its height; where the holder sets form a tree
// (each one its parent's plus the parent), the direct holes are read off the tree. A hole off
// the tree (crossing or repeated contours) has each outline that holds it checked against its
// other holders, deepest first, which costs up to the square of its holder count. Memory grows
// with the number of holder pairs (4 bytes each).
Nesting FindNesting(const std::vector<POLYGON>& polygons);

#endif
