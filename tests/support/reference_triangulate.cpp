#include "support/reference_triangulate.h"

#include <memory>
#include <vector>

namespace {

bool equalXYZ(const VECTOR& p, const VECTOR& q) { return p.x == q.x && p.y == q.y && p.z == q.z; }

// 1 for a left turn a -> b -> c, 0 for a right turn; on a zero determinant 0 when two of the
// points coincide and 1 for three distinct points.
int16_t referenceDeterminant(const POLYGON& polygon, long a, long b, long c) {
    const VECTOR& pa = polygon.vertices[static_cast<size_t>(a)];
    const VECTOR& pb = polygon.vertices[static_cast<size_t>(b)];
    const VECTOR& pc = polygon.vertices[static_cast<size_t>(c)];
    const double d = (pb.x - pa.x) * (pc.y - pa.y) - (pc.x - pa.x) * (pb.y - pa.y);
    if (d > 0) return 1;
    if (d < 0 || d != d) return 0;
    if (equalXYZ(pa, pb) || equalXYZ(pa, pc) || equalXYZ(pb, pc)) return 0;
    return 1;
}

// 1 when no listed point other than the corners lies inside or on the candidate ear a, b, c.
int16_t referenceNoneInside(const POLYGON& polygon, long a, long b, long c, long count,
                            const std::vector<long>& list) {
    const std::vector<VECTOR>& v = polygon.vertices;
    for (long i = 0; i < count; ++i) {
        const long p = list[static_cast<size_t>(i)];
        if (p == a || p == b || p == c) continue;
        if (referenceDeterminant(polygon, b, a, p) == polygon.orientation ||
            referenceDeterminant(polygon, a, c, p) == polygon.orientation ||
            referenceDeterminant(polygon, c, b, p) == polygon.orientation)
            continue;
        const VECTOR& q = v[static_cast<size_t>(p)];
        const VECTOR& qa = v[static_cast<size_t>(a)];
        const VECTOR& qb = v[static_cast<size_t>(b)];
        const VECTOR& qc = v[static_cast<size_t>(c)];
        if ((q.x == qa.x && q.y == qa.y) || (q.x == qb.x && q.y == qb.y) ||
            (q.x == qc.x && q.y == qc.y))
            continue;
        return 0;
    }
    return 1;
}

void append(TRIANGLELIST& list, const VECTOR& p1, const VECTOR& p2, const VECTOR& p3) {
    const VECTOR up(0, 0, 1);
    list.Add(std::make_unique<TRIANGLE>(p1, p2, p3, up, up, up));
}

}  // namespace

uint16_t ReferenceTriangulate(const POLYGON& polygon, TRIANGLELIST& list) {
    const long numpoints = polygon.numpoints();
    if (numpoints < 3) return ERR_NONE;
    const std::vector<VECTOR>& v = polygon.vertices;
    std::vector<long> L(static_cast<size_t>(numpoints));
    for (long i = 0; i < numpoints; ++i) L[static_cast<size_t>(i)] = i;
    long n = numpoints;
    while (n > 3) {
        long t = 0;
        long prev = 0, next = 0;
        for (; t < n; ++t) {
            prev = t == 0 ? n - 1 : t - 1;
            next = t == n - 1 ? 0 : t + 1;
            // The containment scan has no effect besides its answer, so it is skipped where the
            // turn already rules the candidate out.
            if (referenceDeterminant(polygon, L[prev], L[t], L[next]) == polygon.orientation &&
                referenceNoneInside(polygon, L[prev], L[t], L[next], n, L) == 1)
                break;
        }
        if (t == n) return ERR_TRIANGULATE;
        append(list, v[L[prev]], v[L[t]], v[L[next]]);
        L.erase(L.begin() + t);
        --n;
    }
    append(list, v[L[0]], v[L[1]], v[L[2]]);
    return ERR_NONE;
}
