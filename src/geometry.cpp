#include "geometry.h"

#include <cmath>
#include <iostream>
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

VECTOR Cross(const VECTOR& a, const VECTOR& b) {
    return VECTOR(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// ---------------------------------------------------------------------------------------------
// Triangle lists

TRIANGLELIST::~TRIANGLELIST() { Empty(); }

int TRIANGLELIST::Add(std::unique_ptr<TRIANGLE>&& triangle) {
    std::unique_ptr<TRIANGLENODE> node(new (std::nothrow) TRIANGLENODE);
    if (!node) return 0;
    node->triangle = std::move(triangle);
    TRIANGLENODE* added = node.get();
    if (count == 0) {
        first = std::move(node);
        current = added;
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
    count = 0;
    current = nullptr;
    last = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Polygons

POLYGON::POLYGON(std::vector<VECTOR>&& points) : vertices(std::move(points)) {
    orientation = findOrientation();
}

namespace {

bool SamePoint(const VECTOR& p, const VECTOR& q) { return p.x == q.x && p.y == q.y && p.z == q.z; }

// Same place in the plane, whatever the depth.
bool SamePlanePosition(const VECTOR& p, const VECTOR& q) { return p.x == q.x && p.y == q.y; }

}  // namespace

// Twice the signed area decides the winding; an empty or degenerate polygon has area 0 and
// counts as counter-clockwise, a non-number as clockwise.
int16_t POLYGON::findOrientation() const {
    const long n = numpoints();
    double twiceArea = 0;
    for (long i = 0; i < n; ++i) {
        const VECTOR& p = vertices[i];
        const VECTOR& q = vertices[i + 1 == n ? 0 : i + 1];
        twiceArea += p.x * q.y - q.x * p.y;
    }
    return twiceArea >= 0 ? 1 : 0;
}

int16_t POLYGON::findDeterminant(long a, long b, long c) const {
    const long n = numpoints();
    if (a < 0 || a >= n || b < 0 || b >= n || c < 0 || c >= n) return 0;
    const VECTOR& pa = vertices[a];
    const VECTOR& pb = vertices[b];
    const VECTOR& pc = vertices[c];
    double determinant = (pb.x - pa.x) * (pc.y - pa.y) - (pc.x - pa.x) * (pb.y - pa.y);
    if (determinant > 0) return 1;
    if (!(determinant == 0)) return 0;  // negative or not a number
    // Collinear: three distinct points go straight on; a repeated point makes no turn at all.
    if (SamePoint(pa, pb) || SamePoint(pa, pc) || SamePoint(pb, pc)) return 0;
    return 1;
}

int16_t POLYGON::noneInside(long a, long b, long c, long count, const long* list) const {
    const long n = numpoints();
    if (a < 0 || a >= n || b < 0 || b >= n || c < 0 || c >= n) return 0;
    if (list == nullptr) return 1;
    for (long i = 0; i < count; ++i) {
        const long p = list[i];
        if (p == a || p == b || p == c) continue;
        if (p < 0 || p >= n) continue;  // names no point of this polygon
        // The edges are taken against the winding: a point beyond any of them is outside.
        if (findDeterminant(b, a, p) == orientation || findDeterminant(a, c, p) == orientation ||
            findDeterminant(c, b, p) == orientation)
            continue;
        // A second copy of a corner (a bridge point) never blocks the ear.
        const VECTOR& q = vertices[p];
        if (SamePlanePosition(q, vertices[a]) || SamePlanePosition(q, vertices[b]) ||
            SamePlanePosition(q, vertices[c]))
            continue;
        return 0;
    }
    return 1;
}

// Removing a point that equals its successor keeps the successor: where the two differ only in
// the sign of a zero, the later one survives. Point j goes exactly when it equals point j + 1 of
// the original sequence, so one compacting pass does the work of repeated shifts.
void POLYGON::Correct() {
    const size_t n = vertices.size();
    size_t kept = 0;
    for (size_t j = 0; j < n; ++j) {
        if (j + 1 < n && SamePoint(vertices[j], vertices[j + 1])) continue;
        vertices[kept++] = vertices[j];
    }
    vertices.resize(kept);
}

// Crossing count of a ray from the first point towards +x. An edge counts when one end lies at
// or below the test height and the other strictly above it.
int16_t POLYGON::isInside(const POLYGON& other) const {
    if (vertices.empty()) return 0;
    const double x = vertices[0].x;
    const double y = vertices[0].y;
    const long n = other.numpoints();
    int16_t inside = 0;
    for (long i = 0; i < n; ++i) {
        const VECTOR& pi = other.vertices[i];
        const VECTOR& pj = other.vertices[i == 0 ? n - 1 : i - 1];
        const bool straddles = (pi.y <= y && y < pj.y) || (pj.y <= y && y < pi.y);
        if (straddles && x < pi.x + (pj.x - pi.x) * (y - pi.y) / (pj.y - pi.y)) inside = !inside;
    }
    return inside;
}

void POLYGON::SetDepth(double z) {
    for (VECTOR& p : vertices) p.z = z;
}

void POLYGON::Translate(const VECTOR& t) {
    for (VECTOR& p : vertices) p = p + t;
}

std::ostream& operator<<(std::ostream& out, const POLYGON& polygon) {
    if (polygon.vertices.empty()) return out << "EMPTY POLYGON\n";
    out << "POLYGON with " << polygon.numpoints() << " sides:\n";
    for (const VECTOR& p : polygon.vertices)
        out << "   " << "<" << p.x << "," << p.y << "," << p.z << ">" << "\n";
    return out;
}

// ---------------------------------------------------------------------------------------------
// Triangulation by ear clipping

namespace {

const VECTOR kFaceNormal(0, 0, 1);

// Appends the face triangle (p1, p2, p3); 0 when it cannot be allocated.
int AddFaceTriangle(TRIANGLELIST& list, const VECTOR& p1, const VECTOR& p2, const VECTOR& p3) {
    std::unique_ptr<TRIANGLE> triangle(
        new (std::nothrow) TRIANGLE(p1, p2, p3, kFaceNormal, kFaceNormal, kFaceNormal));
    if (!triangle) return 0;
    return list.Add(std::move(triangle));
}

// One character of the progress spinner, or the backspace that lets the next one overwrite it.
void Spin(char character) {
    std::cout << character;
    std::cout.flush();
}

// Tip t of the working list is an ear when its corner turns with the polygon's winding and no
// remaining point lies in the triangle it would cut off.
bool IsEar(const POLYGON& polygon, const std::vector<long>& remaining, long t) {
    const long n = static_cast<long>(remaining.size());
    const long prev = t == 0 ? n - 1 : t - 1;
    const long next = t == n - 1 ? 0 : t + 1;
    const long a = remaining[prev], b = remaining[t], c = remaining[next];
    return polygon.findDeterminant(a, b, c) == polygon.orientation &&
           polygon.noneInside(a, b, c, n, remaining.data()) == 1;
}

}  // namespace

// Each search starts again at the first remaining point, so the ear cut is always the earliest
// qualifying point in contour order; each triangle keeps the polygon's winding.
uint16_t POLYGON::Triangulate(TRIANGLELIST& list, uint16_t progress) const {
    static const char spinner[] = "/-\\|";
    if (numpoints() < 3) return ERR_NONE;
    std::vector<long> remaining;
    try {
        remaining.resize(static_cast<size_t>(numpoints()));
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
    for (long i = 0; i < numpoints(); ++i) remaining[i] = i;

    long spun = 0;
    while (remaining.size() > 3) {
        if (progress) Spin(spinner[spun++ % 4]);
        const long n = static_cast<long>(remaining.size());
        long t = 0;
        while (t < n && !IsEar(*this, remaining, t)) ++t;
        if (t == n) return ERR_TRIANGULATE;
        const long prev = t == 0 ? n - 1 : t - 1;
        const long next = t == n - 1 ? 0 : t + 1;
        if (!AddFaceTriangle(list, vertices[remaining[prev]], vertices[remaining[t]],
                             vertices[remaining[next]]))
            return ERR_OUT_OF_MEMORY;
        remaining.erase(remaining.begin() + t);
        if (progress) Spin('\b');
    }
    if (!AddFaceTriangle(list, vertices[remaining[0]], vertices[remaining[1]],
                         vertices[remaining[2]]))
        return ERR_OUT_OF_MEMORY;
    return ERR_NONE;
}

// ---------------------------------------------------------------------------------------------
// Joining a hole to its outline

namespace {

// Unit vector from `from` towards `to`; a neighbour in the same place gives no direction and
// the zero vector stands for it.
VECTOR DirectionTo(const VECTOR& from, const VECTOR& to) {
    VECTOR edge = to - from;
    if (edge.Length() == 0) return VECTOR();
    return edge.Normalized();
}

// Unit vectors from outline point i towards its predecessor (a) and its successor (b).
void CornerDirections(const std::vector<VECTOR>& outline, size_t i, VECTOR& a, VECTOR& b) {
    const size_t n = outline.size();
    a = DirectionTo(outline[i], outline[i == 0 ? n - 1 : i - 1]);
    b = DirectionTo(outline[i], outline[i + 1 == n ? 0 : i + 1]);
}

// Of two outline points at exactly the same distance from the hole, the candidate i wins when
// the bridge vector v lies closer to its two edge directions than to those of the current best.
bool WinsTie(const std::vector<VECTOR>& outline, size_t i, size_t best, const VECTOR& v) {
    VECTOR ai, bi, aBest, bBest;
    CornerDirections(outline, i, ai, bi);
    CornerDirections(outline, best, aBest, bBest);
    return (v - ai).Length() + (v - bi).Length() < (v - bBest).Length() + (v - aBest).Length();
}

}  // namespace

// The bridge joins the closest pair of outline and hole points; the walk runs along the outline
// to the bridge, once around the hole from its bridge point, and back.
void POLYGON::Combine(const POLYGON& hole) {
    const size_t n = vertices.size();
    const size_t m = hole.vertices.size();
    if (n == 0 || m == 0) return;

    double best = 1e30;
    size_t bi = 0, bj = 0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < m; ++j) {
            VECTOR bridge = hole.vertices[j] - vertices[i];
            double distance = bridge.Length();
            if (distance == best) {
                if (WinsTie(vertices, i, bi, bridge)) {
                    bi = i;
                    bj = j;
                    best = distance;
                }
            } else if (distance < best) {
                bi = i;
                bj = j;
                best = distance;
            }
        }
    }

    std::vector<VECTOR> joined;
    joined.reserve(n + m + 2);
    joined.insert(joined.end(), vertices.begin(), vertices.begin() + bi + 1);
    joined.insert(joined.end(), hole.vertices.begin() + bj, hole.vertices.end());
    joined.insert(joined.end(), hole.vertices.begin(), hole.vertices.begin() + bj + 1);
    joined.insert(joined.end(), vertices.begin() + bi, vertices.end());
    vertices.swap(joined);
}

// ---------------------------------------------------------------------------------------------
// Offsetting along corner bisectors

namespace {

// Moves p by `distance` along `direction`; a direction of zero length leaves p where it is.
VECTOR MoveAlong(const VECTOR& p, double distance, const VECTOR& direction) {
    if (direction.Length() == 0) return p;
    return p + distance * direction.Normalized();
}

// The offset of corner p with predecessor r and successor s. Both edges move by d: the point
// goes along the bisector by d / sin(h), h being half the corner's opening, at least 0.15 so
// that sharp spikes stay blunt.
VECTOR OffsetCorner(const VECTOR& p, const VECTOR& r, const VECTOR& s, double d) {
    const VECTOR k(0, 0, 1);
    const VECTOR toR = r - p;
    const VECTOR toS = s - p;
    const bool hasR = toR.Length() != 0;
    const bool hasS = toS.Length() != 0;
    // A neighbour in the same place gives no edge: only the other edge moves, by d.
    if (!hasR && !hasS) return p;
    if (!hasR) return MoveAlong(p, d, Cross(toS.Normalized(), k));
    if (!hasS) return MoveAlong(p, d, Cross(k, toR.Normalized()));

    const VECTOR a = toR.Normalized();
    const VECTOR b = toS.Normalized();
    double q = Dot(a, b);
    if (q < -1.0)
        q = -1.0;
    else if (q > 1.0)
        q = 1.0;
    double h = 0.5 * std::acos(q);
    if (h < 0.15) h = 0.15;
    const double m = d / std::sin(h);
    VECTOR bisector = Cross(k, a) + Cross(b, k);
    // Both neighbours in the same direction: the edge normals cancel, and the spike moves
    // along the normal of its first edge.
    if (bisector.Length() == 0) bisector = Cross(k, a);
    return MoveAlong(p, m, bisector);
}

// Every point is computed from the source points alone, so both forms give the same points.
std::vector<VECTOR> OffsetPoints(const std::vector<VECTOR>& points, double d) {
    const size_t n = points.size();
    std::vector<VECTOR> offset(n);
    for (size_t i = 0; i < n; ++i) {
        const VECTOR& r = points[i == 0 ? n - 1 : i - 1];
        const VECTOR& s = points[i + 1 == n ? 0 : i + 1];
        offset[i] = OffsetCorner(points[i], r, s, d);
    }
    return offset;
}

}  // namespace

void POLYGON::Shrink(double d) {
    if (d == 0) return;
    vertices = OffsetPoints(vertices, d);
}

void POLYGON::Shrink(POLYGON& out, double d) const {
    if (d == 0) return;
    out.vertices = OffsetPoints(vertices, d);
}
