/*
 * Stores the points and the orientation as given, without comparing them.
 */
#include "polygon_cases.h"

#include <utility>

POLYGON WithOrientation(std::vector<VECTOR> points, int16_t orientation) {
    POLYGON polygon;
    polygon.vertices = std::move(points);
    polygon.orientation = orientation;
    return polygon;
}
