// Space geometry shared by every stage: vectors, output triangles and triangle lists.
#ifndef AMBREL_GEOMETRY_H
#define AMBREL_GEOMETRY_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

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

// Whether x, y and z are all finite numbers.
bool IsFinite(const VECTOR& v);
// Whether x and y are finite numbers, whatever z is: a usable point of a plane polygon.
bool IsFiniteInPlane(const VECTOR& v);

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

// Triangles in insertion order. The list owns its nodes and their triangles. A walk is `count`
// steps from `first` with a node pointer of its own, so that readers take the list as const.
class TRIANGLELIST {
public:
    int32_t count = 0;
    std::unique_ptr<TRIANGLENODE> first;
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

#endif
