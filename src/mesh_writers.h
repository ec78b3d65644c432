// The writers of the mesh formats, each from the checked mesh of the mesh step (mesh.h), with
// every coordinate multiplied by the `scale` setting:
// - STL: binary STL, an 80-byte header, the triangle count and one facet (outward unit normal,
//   three corners) a triangle;
// - OBJ: Wavefront OBJ text, welded positions, the builders' normals with SMOOTH triangles, one
//   group and material a part, numbers at the `precision` setting;
// - PLY: binary little-endian PLY, welded positions and triangle faces, vertex normals when every
//   vertex has one;
// - GLB: binary glTF 2.0, one mesh with one primitive a part, welded where position and normal
//   agree;
// - 3MF: through lib3mf, one mesh object a character, in millimetres, with fixed UUIDs so that a
//   run gives the same bytes every time.
// The binary formats write little-endian IEEE floats without formatting any number as text.
#ifndef AMBREL_MESH_WRITERS_H
#define AMBREL_MESH_WRITERS_H

#include <ostream>

#include "ambrel.h"
#include "mesh.h"

bool WriteStlFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh);
bool WriteObjFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh);
bool WritePlyFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh);
bool WriteGlbFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh);
bool Write3mfFile(std::ostream& out, const AmbrelOptions& options, const ObjectMesh& mesh);

// The name of each part in OBJ groups and glTF materials: "front_faces", ..., "sides".
const char* PartName(int group);

#endif
