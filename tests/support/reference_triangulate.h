// The ear clipper written out literally, with its turn and containment predicates, and no
// acceleration of any kind: each search starts at the first entry and runs the full containment
// scan for every candidate that turns with the winding. The program's POLYGON::Triangulate must
// give exactly its triangles.
#ifndef AMBREL_TESTS_SUPPORT_REFERENCE_TRIANGULATE_H
#define AMBREL_TESTS_SUPPORT_REFERENCE_TRIANGULATE_H

#include <cstdint>

#include "polygon.h"

// Cuts `polygon` into `list` as POLYGON::Triangulate does without its spinner: ERR_NONE, or
// ERR_TRIANGULATE with the triangles cut so far left in the list.
uint16_t ReferenceTriangulate(const POLYGON& polygon, TRIANGLELIST& list);

#endif
