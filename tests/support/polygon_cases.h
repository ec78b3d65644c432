// Polygons for the tests, built as a test case needs them rather than as the builders make them.
#ifndef AMBREL_TESTS_SUPPORT_POLYGON_CASES_H
#define AMBREL_TESTS_SUPPORT_POLYGON_CASES_H

#include <cstdint>
#include <vector>

#include "geometry.h"
#include "polygon.h"

// A polygon of `points` that claims `orientation`, whatever its points' own winding is.
POLYGON WithOrientation(std::vector<VECTOR> points, int16_t orientation);

#endif
