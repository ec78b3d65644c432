// Hole joining written out literally: every outline point against every hole point, one square
// root each, in outline order and then hole order, with the tie rule on exactly equal distances.
// The program's POLYGON::Combine must give exactly its points.
#ifndef AMBREL_TESTS_SUPPORT_REFERENCE_COMBINE_H
#define AMBREL_TESTS_SUPPORT_REFERENCE_COMBINE_H

#include <vector>

#include "polygon.h"

// The points of `outline` joined with `hole` through the bridge between their closest points.
std::vector<VECTOR> ReferenceCombine(const std::vector<VECTOR>& outline,
                                     const std::vector<VECTOR>& hole);

#endif
