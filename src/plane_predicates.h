// The plane predicates that the floating-point polygons and the exact grid loops share: the sign
// of a turn, whether a point on a line lies between two of its points, and whether two closed
// segments meet. Each is written once, over the point type (anything with x and y) and the turn
// function that goes with it: rounded doubles for VECTOR, exact 128-bit integers for GridPoint.
#ifndef AMBREL_PLANE_PREDICATES_H
#define AMBREL_PLANE_PREDICATES_H

#include <algorithm>
#include <cstddef>
#include <vector>

// -1, 0 or 1 as v is negative, zero or positive; a non-number gives 0.
template <class Number>
int SignOf(Number v) {
    return (v > 0) - (v < 0);
}

// Whether p, known to lie on the line through a and b, lies between them.
template <class Point>
bool Between(const Point& a, const Point& b, const Point& p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Whether the closed segments ab and cd have a point in common (x and y only), `turn(a, b, c)`
// being twice the signed area of the triangle a, b, c. They cross where each separates the ends
// of the other, and meet besides only where an end of one lies on the other.
template <class Point, class Turn>
bool ClosedSegmentsMeet(const Point& a, const Point& b, const Point& c, const Point& d, Turn turn) {
    const int abc = SignOf(turn(a, b, c));
    const int abd = SignOf(turn(a, b, d));
    const int cda = SignOf(turn(c, d, a));
    const int cdb = SignOf(turn(c, d, b));
    if (abc * abd < 0 && cda * cdb < 0) return true;
    return (abc == 0 && Between(a, b, c)) || (abd == 0 && Between(a, b, d)) ||
           (cda == 0 && Between(c, d, a)) || (cdb == 0 && Between(c, d, b));
}

// Edge `index` of loop `loop` (which has `count` edges), from a to b, with its bounding box: the
// boxes that AnyOverlappingPair sweeps over.
template <class Point>
class LoopEdge {
public:
    using Coord = decltype(Point::x);
    Point a, b;
    Coord minX, maxX, minY, maxY;
    size_t loop, index, count;

    // Edge j -> j + 1 of the loop of `points`, the loop numbered `loopIndex`.
    static LoopEdge Of(const std::vector<Point>& points, size_t loopIndex, size_t j) {
        const size_t n = points.size();
        LoopEdge e;
        e.a = points[j];
        e.b = points[(j + 1) % n];
        e.minX = std::min(e.a.x, e.b.x);
        e.maxX = std::max(e.a.x, e.b.x);
        e.minY = std::min(e.a.y, e.b.y);
        e.maxY = std::max(e.a.y, e.b.y);
        e.loop = loopIndex;
        e.index = j;
        e.count = n;
        return e;
    }
};

// Hands every pair of boxes that overlap to `visit(earlier, later)` until it returns true, and
// answers whether it did. `boxes` (anything with minX, maxX, minY and maxY) must be sorted by minX:
// a sweep from left to right keeps only the boxes whose x range still reaches the current one, and
// of those compares only the ones whose y ranges overlap too.
template <class Box, class Visit>
bool AnyOverlappingPair(const std::vector<Box>& boxes, Visit visit) {
    std::vector<size_t> active;
    for (size_t i = 0; i < boxes.size(); ++i) {
        size_t kept = 0;
        for (size_t k : active) {
            if (boxes[k].maxX < boxes[i].minX) continue;  // passed for good
            active[kept++] = k;
            if (boxes[k].maxY < boxes[i].minY || boxes[i].maxY < boxes[k].minY) continue;
            if (visit(boxes[k], boxes[i])) return true;
        }
        active.resize(kept);
        active.push_back(i);
    }
    return false;
}

#endif
