// An exact check that the triangles of a surface do not cross: any two triangles meet only in the
// corners or the edge they share, and triangles that share nothing do not meet at all. Decided
// with the corners' doubles taken as exact rationals (GMP), after a quick floating-point filter
// settles the pairs that are plainly apart.
#ifndef AMBREL_TESTS_SUPPORT_TRIANGLE_CROSSING_H
#define AMBREL_TESTS_SUPPORT_TRIANGLE_CROSSING_H

#include <string>
#include <vector>

#include "geometry.h"

namespace meshcheck {

// The pairs of triangles of all `lists` together that meet where they may not, described for a
// failure message (at most `limit` of them); empty when there are none. Triangles without area
// are passed over.
std::vector<std::string> CrossingTriangles(const std::vector<const TRIANGLELIST*>& lists,
                                           size_t limit = 5);

}  // namespace meshcheck

#endif
