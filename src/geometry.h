// Plane geometry: vectors, triangles and triangle lists, polygons with their predicates,
// ear-clipping triangulation, hole bridges and offsetting along corner bisectors.
#ifndef AMBREL_GEOMETRY_H
#define AMBREL_GEOMETRY_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <ostream>
#include <vector>

#include "ambrel.h"
#include "progress.h"

// A point or a direction in space. All operations are plain IEEE double arithmetic in the order
// written, without guards.
class VECTOR {
public:
    double x = 0;
    double y = 0;
    double z = 0;

    VECTOR() = default;
    VECTOR(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}

    // sqrt(x*x + y*y + z*z)
    double Length() const;
    // Each component divided by the length; a zero vector gives non-finite components.
    VECTOR Normalized() const;
};

VECTOR operator+(const VECTOR& a, const VECTOR& b);
VECTOR operator-(const VECTOR& a, const VECTOR& b);
VECTOR operator*(double s, const VECTOR& v);
// a.x*b.x + a.y*b.y + a.z*b.z
double Dot(const VECTOR& a, const VECTOR& b);
// (ay*bz - az*by, az*bx - ax*bz, ax*by - ay*bx)
VECTOR Cross(const VECTOR& a, const VECTOR& b);

// One output triangle with a normal at each corner; the vertex order is its winding.
class TRIANGLE {
public:
    VECTOR vertex1, vertex2, vertex3;
    VECTOR normal1, normal2, normal3;

    TRIANGLE() = default;
    TRIANGLE(const VECTOR& v1, const VECTOR& v2, const VECTOR& v3, const VECTOR& n1,
             const VECTOR& n2, const VECTOR& n3)
        : vertex1(v1), vertex2(v2), vertex3(v3), normal1(n1), normal2(n2), normal3(n3) {}

    // A run makes millions of triangles and keeps them all until the file is written; they are
    // carved out of large blocks, without the per-allocation overhead of the general heap.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;
};

class TRIANGLENODE {
public:
    std::unique_ptr<TRIANGLE> triangle;
    std::unique_ptr<TRIANGLENODE> next;

    // One node a triangle: carved out of large blocks like the triangles.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;
};

// Triangles in insertion order. The list owns its nodes and their triangles.
class TRIANGLELIST {
public:
    int32_t count = 0;
    std::unique_ptr<TRIANGLENODE> first;
    TRIANGLENODE* current = nullptr;  // cursor of walks over the list
    TRIANGLENODE* last = nullptr;

    TRIANGLELIST() = default;
    TRIANGLELIST(const TRIANGLELIST&) = delete;
    TRIANGLELIST& operator=(const TRIANGLELIST&) = delete;
    ~TRIANGLELIST();

    // Appends the triangle and returns 1; returns 0, leaving list and triangle untouched, when
    // the node cannot be allocated.
    int Add(std::unique_ptr<TRIANGLE>&& triangle);
    // Deletes every triangle and node (iteratively, however long the list).
    void Empty();
};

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

// ---------------------------------------------------------------------------------------------
// Exact plane work on integer grid points: real polygon offsets and the triangulation of regions
// bounded by several loops. The robust faces and bevels of glyphs whose bisector insets cross
// themselves are built from these.

class GridPoint {
public:
    int64_t x = 0;
    int64_t y = 0;
};

// A closed loop of grid points; the last point joins the first.
using GridLoop = std::vector<GridPoint>;

// Offsets the region that the loops enclose under the non-zero rule (outer loops running one way,
// holes the other) inwards by `distance` grid units, with miter joins limited to `miterLimit`
// times the distance. Parts that vanish go, parts that pinch apart become separate loops, and the
// result is strictly simple: no loop crosses or touches itself or another. Points that lie within
// `cleanDistance` of the line through their neighbours are left out. Returns false when the
// offset cannot be computed (coordinates out of range).
bool OffsetInward(const std::vector<GridLoop>& loops, double distance, double miterLimit,
                  std::vector<GridLoop>& result, double cleanDistance = 1.415);

// The connected regions that the loops bound under the even-odd rule, each as the indices of its
// outer loop (first) and of the holes directly inside it. The loops must neither cross nor touch.
std::vector<std::vector<size_t>> SplitRegions(const std::vector<GridLoop>& loops);

// One corner of a region triangle: point `point` of loop `loop`.
class LoopVertex {
public:
    uint32_t loop = 0;
    uint32_t point = 0;
};

using LoopTriangle = std::array<LoopVertex, 3>;

// Cuts the region that the loops enclose under the even-odd rule into triangles whose corners are
// the loops' own points, each used as it is, so that every loop edge is the side of exactly one
// triangle. Every triangle runs counter-clockwise with positive area. The loops must be simple
// and must neither cross nor touch one another; a loop of fewer than three points, or a region
// that cannot be cut, gives false (the triangles are then incomplete).
bool TriangulateLoops(const std::vector<GridLoop>& loops, std::vector<LoopTriangle>& triangles);

// Whether the closed segments ab and cd have a point in common (x and y only).
bool SegmentsMeet(const VECTOR& a, const VECTOR& b, const VECTOR& c, const VECTOR& d);

#endif
