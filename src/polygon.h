// Floating-point polygons in a plane of constant z: their predicates, ear-clipping triangulation,
// hole bridges and offsetting along corner bisectors.
#ifndef AMBREL_POLYGON_H
#define AMBREL_POLYGON_H

#include <cstdint>
#include <ostream>
#include <vector>

#include "ambrel.h"
#include "geometry.h"
#include "progress.h"

// A closed polygon of points in a plane of constant z; the last point joins the first.
class POLYGON {
public:
    std::vector<VECTOR> vertices;
    // 1 when the signed area is zero or positive (counter-clockwise), 0 when clockwise.
    int16_t orientation = 0;

    POLYGON() = default;
    // Takes over the points and sets orientation from findOrientation.
    explicit POLYGON(std::vector<VECTOR>&& points);

    long numpoints() const { return static_cast<long>(vertices.size()); }

    int16_t findOrientation() const;
    // Turn test of points a, b, c: 1 for a left turn, 0 for a right turn; the zero cases are
    // settled exactly (distinct collinear points 1, a repeated point 0). An index outside the
    // polygon gives 0.
    int16_t findDeterminant(long a, long b, long c) const;
    // 1 when no point of list[0..count) other than a, b, c lies inside the candidate ear a, b, c.
    // A corner index outside the polygon gives 0; list entries outside it are passed over.
    int16_t noneInside(long a, long b, long c, long count, const long* list) const;
    // Removes consecutive duplicate points, keeping the later of two equal ones (the last point
    // is not compared with the first).
    void Correct();
    // Whether this polygon's first point lies inside `other` (crossing count, z ignored); 0 when
    // either polygon has no points.
    int16_t isInside(const POLYGON& other) const;
    void SetDepth(double z);
    void Translate(const VECTOR& t);
    // Ear clipping into `list`: ERR_NONE, ERR_TRIANGULATE when no ear is left, ERR_OUT_OF_MEMORY
    // when a triangle or the working list cannot be allocated (the triangles cut so far stay in
    // `list` in both failures). Fewer than three points append nothing. A progress, when given,
    // is shown the spinner: one character before each ear is cut and a backspace after it.
    uint16_t Triangulate(TRIANGLELIST& list, Progress* progress) const;
    // Joins a hole into this outline through a two-way bridge between their closest points, so
    // that the outline point and the hole point of the bridge each appear twice. The orientation
    // is kept. An empty outline or hole leaves the outline unchanged; when the joined points
    // cannot be allocated, std::bad_alloc leaves it unchanged too.
    void Combine(const POLYGON& hole);
    // Moves every point along its corner bisector so that both edges move by d: a positive d
    // moves a clockwise polygon inwards and a counter-clockwise one outwards. Corners sharper
    // than 0.3 radians move only d / sin(0.15). A point with one neighbour in its own place
    // moves by d off the other edge; with both there it stays; a zero-angle spike moves
    // d / sin(0.15) off its first edge. A distance of 0 changes nothing. When the new points
    // cannot be allocated, std::bad_alloc leaves the polygon unchanged.
    void Shrink(double d);
    // The same points written into `out` (its orientation untouched); for d = 0 `out` is left
    // exactly as it was.
    void Shrink(POLYGON& out, double d) const;
};

// Debugging print: "EMPTY POLYGON" or "POLYGON with N sides:" and one "   <x,y,z>" line a point.
std::ostream& operator<<(std::ostream& out, const POLYGON& polygon);

// Whether the closed segments ab and cd have a point in common (x and y only).
bool SegmentsMeet(const VECTOR& a, const VECTOR& b, const VECTOR& c, const VECTOR& d);

#endif
