/*
 * Implements the vector arithmetic and a singly linked triangle list. Ownership runs from the
 * first node through each next pointer, while a plain pointer to the last node lets an append
 * finish without a walk. The count decides whether the list is empty, so it must change together
 * with both pointers.
 */
#include "geometry.h"

#include "triangle_pool.h"

#include <cmath>
#include <new>

// ---------------------------------------------------------------------------------------------
// Vectors

double VECTOR::Length() const { return std::sqrt(x * x + y * y + z * z); }

VECTOR VECTOR::Normalized() const {
    double length = Length();
    return VECTOR(x / length, y / length, z / length);
}

VECTOR operator+(const VECTOR& a, const VECTOR& b) { return VECTOR(a.x + b.x, a.y + b.y, a.z + b.z); }

VECTOR operator-(const VECTOR& a, const VECTOR& b) { return VECTOR(a.x - b.x, a.y - b.y, a.z - b.z); }

VECTOR operator*(double s, const VECTOR& v) { return VECTOR(s * v.x, s * v.y, s * v.z); }

double Dot(const VECTOR& a, const VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The order matters: x cross y gives (0, 0, 1), and swapping the operands negates it.
VECTOR Cross(const VECTOR& a, const VECTOR& b) {
    return VECTOR(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

bool IsFinite(const VECTOR& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFiniteInPlane(const VECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// ---------------------------------------------------------------------------------------------
// Triangle lists

TRIANGLELIST::~TRIANGLELIST() { Empty(); }

int TRIANGLELIST::Add(std::unique_ptr<TRIANGLE>&& triangle) {
    std::unique_ptr<TRIANGLENODE> node(new (std::nothrow) TRIANGLENODE);
    if (!node) return 0;
    node->triangle = std::move(triangle);
    // Taken before the moves below, which leave `node` null.
    TRIANGLENODE* added = node.get();
    if (count == 0) {
        first = std::move(node);
    } else {
        last->next = std::move(node);
    }
    last = added;
    ++count;
    return 1;
}

void TRIANGLELIST::Empty() {
    // Unlink node by node so that a long list is released without recursion.
    std::unique_ptr<TRIANGLENODE> node = std::move(first);
    while (node) node = std::move(node->next);
    GiveBackHeldBlocks();
    // With the count at 0 the next Add starts again at `first` and does not follow the old last
    // node, now deleted.
    count = 0;
    last = nullptr;
}
