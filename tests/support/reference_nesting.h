// Contour nesting worked out plainly: a full matrix of pairwise inside tests, and for each hole
// and outline a scan of every third polygon. FindNesting must give exactly its results.
#ifndef AMBREL_TESTS_SUPPORT_REFERENCE_NESTING_H
#define AMBREL_TESTS_SUPPORT_REFERENCE_NESTING_H

#include <vector>

#include "polygon.h"
#include "nesting.h"

Nesting ReferenceNesting(const std::vector<POLYGON>& polygons);

#endif
