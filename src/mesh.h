// The mesh step of the mesh formats: each character's triangles welded into an indexed mesh,
// oriented counter-clockwise seen from outside, freed of degenerate triangles, and checked.
//
// Notation: a character's mesh is a list of positions and a list of triangles whose corners are
// indices into it. A directed edge u->v belongs to the triangle that runs from corner u to corner
// v; a closed, outward solid uses every undirected edge exactly twice, once in each direction.
//
// The following properties are guaranteed for every character whose `failure` is empty:
// - corners with exactly equal coordinates (-0 equal to 0) are one position, and no triangle has
//   two equal corners;
// - every undirected edge is used by exactly two triangles, in opposite directions;
// - no triangle is degenerate (the renderer writers' test: a cross product of its edges shorter
//   than DEGENERATE_CROSS);
// - every shell (set of triangles connected through their edges) has positive volume (asked only
//   once every edge is sound, since an open surface encloses no volume).
// A character that fails keeps its mesh as far as the step got; `failure` says what failed.
// Every stage is linear in the number of triangles: positions and edges are found by hashing.
#ifndef AMBREL_MESH_H
#define AMBREL_MESH_H

#include <cstdint>
#include <string>
#include <vector>

#include "ambrel.h"
#include "formats.h"
#include "geometry.h"

// The renderer writers drop a triangle whose edge vectors' cross product is shorter than this:
// too small an area for a renderer to show. The cross product's length is twice the area, so the
// bound is an area of 5e-10 square units: the corners then lie on one line up to rounding, and
// the cross product gives no usable normal. The mesh step removes such triangles by flipping.
constexpr double DEGENERATE_CROSS = 1e-9;

class MeshTriangle {
public:
    uint32_t corners[3] = {0, 0, 0};
    uint8_t group = 0;
};

// The builder's normal at each corner of a triangle; the back faces' point to -z.
class CornerNormals {
public:
    VECTOR at[3];
};

class CharacterMesh {
public:
    uint32_t code = 0;
    std::vector<VECTOR> positions;  // em units, as built
    std::vector<MeshTriangle> triangles;
    // Each triangle's corner normals, in the order of `triangles`; empty when they were not
    // kept, and then every corner takes its triangle's own normal.
    std::vector<CornerNormals> normals;
    int shells = 0;
    std::string failure;  // empty when the character is a closed solid
};

class ObjectMesh {
public:
    std::vector<CharacterMesh> characters;
};

// Makes the mesh of every character from the present groups (IsGroupPresent). Groups without
// recorded characters are taken as one character with the code `options.charCode`. The corner
// normals are kept unless the run writes none: flat triangles, or STL or 3MF.
void BuildMesh(const TriangleGroups& groups, const AmbrelOptions& options, ObjectMesh& mesh);

// Welds, orients and repairs one character's triangles and runs the self-check on the result;
// with `keepNormals` the builder's corner normals go along into `mesh.normals`.
void MeshCharacter(const std::vector<const TRIANGLE*>& triangles,
                   const std::vector<uint8_t>& triangleGroups, CharacterMesh& mesh,
                   bool keepNormals = true);

// The self-check: what keeps the mesh from being a closed outward solid ("" when nothing does).
// Also counts the shells into `mesh.shells`.
std::string CheckMesh(CharacterMesh& mesh);

// The unit normal of a mesh triangle from its corners (non-finite for a degenerate one).
VECTOR FaceNormal(const CharacterMesh& mesh, const MeshTriangle& triangle);

#endif
