#include "support/triangle_crossing.h"

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include "support/mesh_check.h"

namespace meshcheck {

namespace {

using Q = mpq_class;

class QPoint {
public:
    Q x, y, z;
};

// A double is a dyadic rational, so the conversion is exact.
QPoint exact(const VECTOR& v) { return QPoint{Q(v.x), Q(v.y), Q(v.z)}; }
QPoint operator-(const QPoint& a, const QPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
QPoint operator+(const QPoint& a, const QPoint& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
QPoint scaled(const QPoint& a, const Q& s) { return {a.x * s, a.y * s, a.z * s}; }
Q dot(const QPoint& a, const QPoint& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
QPoint cross(const QPoint& a, const QPoint& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool samePoint(const VECTOR& a, const VECTOR& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

class Triangle {
public:
    std::array<VECTOR, 3> v;
    double lo[3], hi[3];
};

// The side of plane abc on which d lies, in doubles: 1 or -1 where the rounding cannot have
// changed the sign, 0 where it might have.
int quickSide(const VECTOR& a, const VECTOR& b, const VECTOR& c, const VECTOR& d) {
    const VECTOR u = b - a, w = c - a, t = d - a;
    const double det = u.x * (w.y * t.z - w.z * t.y) - u.y * (w.x * t.z - w.z * t.x) +
                       u.z * (w.x * t.y - w.y * t.x);
    const double permanent = std::fabs(u.x) * (std::fabs(w.y * t.z) + std::fabs(w.z * t.y)) +
                             std::fabs(u.y) * (std::fabs(w.x * t.z) + std::fabs(w.z * t.x)) +
                             std::fabs(u.z) * (std::fabs(w.x * t.y) + std::fabs(w.y * t.x));
    // Generous against the rounding of the differences and of the products.
    const double bound = 1e-12 * permanent;
    if (det > bound) return 1;
    if (det < -bound) return -1;
    return 0;
}

// Whether the corners of `first` that `second` does not share lie certainly on one side of the
// plane of `second`: then the two meet at most in what they share.
bool plainlyApart(const Triangle& first, const Triangle& second) {
    int side = 0;
    bool any = false;
    for (const VECTOR& p : first.v) {
        bool shared = false;
        for (const VECTOR& q : second.v) shared |= samePoint(p, q);
        if (shared) continue;
        const int s = quickSide(second.v[0], second.v[1], second.v[2], p);
        if (s == 0 || (side != 0 && s != side)) return false;
        side = s;
        any = true;
    }
    // A triangle that shares all three corners is a second copy, which the exact test reports.
    return any;
}

// The turn of a, b, c seen along one axis (0: x, 1: y, 2: z), in doubles: 1 or -1 where rounding
// cannot have changed the sign, 0 where it might have.
int quickTurn(const VECTOR& a, const VECTOR& b, const VECTOR& c, int axis) {
    auto u = [axis](const VECTOR& v) { return axis == 0 ? v.y : axis == 1 ? v.z : v.x; };
    auto w = [axis](const VECTOR& v) { return axis == 0 ? v.z : axis == 1 ? v.x : v.y; };
    const double l = (u(b) - u(a)) * (w(c) - w(a));
    const double r = (u(c) - u(a)) * (w(b) - w(a));
    const double bound = 1e-13 * (std::fabs(l) + std::fabs(r));
    if (l - r > bound) return 1;
    if (l - r < -bound) return -1;
    return 0;
}

// Whether, seen along the axis of the first triangle's normal, an edge of one triangle has the
// other wholly outside it, touching its line only in shared corners at the edge's own ends. Both
// triangles must be seen with area, so that what their pictures share only their shared corners
// can be; then so it is for the triangles.
bool separatedInProjection(const Triangle& s, const Triangle& t) {
    const VECTOR n = Cross(s.v[1] - s.v[0], s.v[2] - s.v[0]);
    const int axis = (std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z))
                         ? 0
                         : (std::fabs(n.y) >= std::fabs(n.z) ? 1 : 2);
    const int turnS = quickTurn(s.v[0], s.v[1], s.v[2], axis);
    const int turnT = quickTurn(t.v[0], t.v[1], t.v[2], axis);
    if (turnS == 0 || turnT == 0) return false;
    const Triangle* pair[2][2] = {{&s, &t}, {&t, &s}};
    const int turns[2] = {turnS, turnT};
    for (int which = 0; which < 2; ++which) {
        const Triangle& edgeOf = *pair[which][0];
        const Triangle& other = *pair[which][1];
        for (int e = 0; e < 3; ++e) {
            const VECTOR& a = edgeOf.v[e];
            const VECTOR& b = edgeOf.v[(e + 1) % 3];
            bool outside = true;
            for (const VECTOR& p : other.v) {
                if (samePoint(p, a) || samePoint(p, b)) continue;
                if (quickTurn(a, b, p, axis) != -turns[which]) {
                    outside = false;
                    break;
                }
            }
            if (outside) return true;
        }
    }
    return false;
}

// The points where the triangle meets a plane, given the corners' signed distances to it: the
// corners in it and the crossings of the edges that pass through it.
std::vector<QPoint> planeCut(const std::array<QPoint, 3>& p, const std::array<Q, 3>& d) {
    std::vector<QPoint> cut;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        if (sgn(d[i]) == 0) cut.push_back(p[i]);
        if (sgn(d[i]) * sgn(d[j]) < 0) {
            cut.push_back(p[i] + scaled(p[j] - p[i], d[i] / (d[i] - d[j])));
        }
    }
    return cut;
}

bool allOneSide(const std::array<Q, 3>& d) {
    const int s = sgn(d[0]);
    return s != 0 && sgn(d[1]) == s && sgn(d[2]) == s;
}

class Point2 {
public:
    Q x, y;
};

bool operator==(const Point2& a, const Point2& b) { return a.x == b.x && a.y == b.y; }

Q turn(const Point2& a, const Point2& b, const Point2& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// The convex polygon where two coplanar triangles overlap (closed), by clipping the first with
// the three half-planes of the second.
std::vector<Point2> overlap2(std::vector<Point2> polygon, std::array<Point2, 3> clip) {
    if (sgn(turn(clip[0], clip[1], clip[2])) < 0) std::swap(clip[1], clip[2]);
    for (int e = 0; e < 3 && !polygon.empty(); ++e) {
        const Point2& a = clip[e];
        const Point2& b = clip[(e + 1) % 3];
        std::vector<Point2> kept;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Point2& p = polygon[i];
            const Point2& q = polygon[(i + 1) % polygon.size()];
            const Q sp = turn(a, b, p), sq = turn(a, b, q);
            if (sgn(sp) >= 0) kept.push_back(p);
            if (sgn(sp) * sgn(sq) < 0) {
                const Q t = sp / (sp - sq);
                kept.push_back(Point2{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
            }
        }
        polygon = std::move(kept);
    }
    std::vector<Point2> distinct;
    for (const Point2& p : polygon) {
        if (std::find(distinct.begin(), distinct.end(), p) == distinct.end()) distinct.push_back(p);
    }
    return distinct;
}

// Whether two triangles meet only where they may: not at all, or in the corners or the edge they
// share (and then in all of it that is theirs in common, never beyond).
bool meetOnlyWhereShared(const Triangle& s, const Triangle& t) {
    std::array<QPoint, 3> p, r;
    for (int k = 0; k < 3; ++k) {
        p[k] = exact(s.v[k]);
        r[k] = exact(t.v[k]);
    }
    std::vector<QPoint> shared;
    for (const VECTOR& a : s.v) {
        for (const VECTOR& b : t.v) {
            if (samePoint(a, b)) shared.push_back(exact(a));
        }
    }
    const QPoint n1 = cross(p[1] - p[0], p[2] - p[0]);
    const QPoint n2 = cross(r[1] - r[0], r[2] - r[0]);
    std::array<Q, 3> dp, dr;
    for (int k = 0; k < 3; ++k) {
        dp[k] = dot(n2, p[k] - r[0]);
        dr[k] = dot(n1, r[k] - p[0]);
    }
    if (allOneSide(dp) || allOneSide(dr)) return true;
    const QPoint line = cross(n1, n2);
    if (sgn(line.x) != 0 || sgn(line.y) != 0 || sgn(line.z) != 0) {
        // Both cut the line where their planes meet; they meet where the two cuts overlap.
        const std::vector<QPoint> cut1 = planeCut(p, dp), cut2 = planeCut(r, dr);
        auto range = [&](const std::vector<QPoint>& cut, Q& lo, Q& hi) {
            lo = hi = dot(line, cut[0]);
            for (const QPoint& c : cut) {
                const Q at = dot(line, c);
                if (at < lo) lo = at;
                if (at > hi) hi = at;
            }
        };
        Q lo1, hi1, lo2, hi2;
        range(cut1, lo1, hi1);
        range(cut2, lo2, hi2);
        const Q lo = std::max(lo1, lo2), hi = std::min(hi1, hi2);
        if (lo > hi) return true;
        bool loShared = false, hiShared = false;
        for (const QPoint& v : shared) {
            const Q at = dot(line, v);
            loShared |= at == lo;
            hiShared |= at == hi;
        }
        return loShared && hiShared;
    }
    // Coplanar: the overlap in the plane seen along the normal's largest component.
    const Q ax = abs(n1.x), ay = abs(n1.y), az = abs(n1.z);
    const int drop = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    auto flat = [&](const QPoint& q) {
        if (drop == 0) return Point2{q.y, q.z};
        if (drop == 1) return Point2{q.z, q.x};
        return Point2{q.x, q.y};
    };
    const std::vector<Point2> both =
        overlap2({flat(p[0]), flat(p[1]), flat(p[2])}, {flat(r[0]), flat(r[1]), flat(r[2])});
    if (both.empty()) return true;
    for (size_t i = 2; i < both.size(); ++i) {
        if (sgn(turn(both[0], both[1], both[i])) != 0) return false;  // they overlap in an area
    }
    // A point or a segment: each of its ends must be a shared corner. Its ends are the points
    // farthest apart along it.
    size_t first = 0, last = 0;
    for (size_t i = 1; i < both.size(); ++i) {
        if (both[i].x < both[first].x || (both[i].x == both[first].x && both[i].y < both[first].y)) first = i;
        if (both[i].x > both[last].x || (both[i].x == both[last].x && both[i].y > both[last].y)) last = i;
    }
    auto isShared = [&](const Point2& e) {
        for (const QPoint& v : shared) {
            if (flat(v) == e) return true;
        }
        return false;
    };
    return isShared(both[first]) && isShared(both[last]);
}

std::string describe(const Triangle& t) {
    std::ostringstream out;
    out.precision(17);
    for (const VECTOR& v : t.v) out << " <" << v.x << "," << v.y << "," << v.z << ">";
    return out.str();
}

}  // namespace

std::vector<std::string> CrossingTriangles(const std::vector<const TRIANGLELIST*>& lists,
                                           size_t limit) {
    std::vector<Triangle> triangles;
    for (const TRIANGLELIST* list : lists) {
        for (const TRIANGLE& t : Triangles(*list)) {
            const VECTOR c = Cross(t.vertex2 - t.vertex1, t.vertex3 - t.vertex1);
            if (c.x == 0 && c.y == 0 && c.z == 0) continue;
            Triangle tri;
            tri.v = {t.vertex1, t.vertex2, t.vertex3};
            for (int a = 0; a < 3; ++a) {
                const double values[3] = {a == 0 ? t.vertex1.x : a == 1 ? t.vertex1.y : t.vertex1.z,
                                          a == 0 ? t.vertex2.x : a == 1 ? t.vertex2.y : t.vertex2.z,
                                          a == 0 ? t.vertex3.x : a == 1 ? t.vertex3.y : t.vertex3.z};
                tri.lo[a] = std::min({values[0], values[1], values[2]});
                tri.hi[a] = std::max({values[0], values[1], values[2]});
            }
            triangles.push_back(tri);
        }
    }
    std::sort(triangles.begin(), triangles.end(),
              [](const Triangle& a, const Triangle& b) { return a.lo[0] < b.lo[0]; });
    std::vector<std::string> found;
    for (size_t i = 0; i < triangles.size() && found.size() < limit; ++i) {
        const Triangle& s = triangles[i];
        for (size_t j = i + 1; j < triangles.size() && triangles[j].lo[0] <= s.hi[0]; ++j) {
            const Triangle& t = triangles[j];
            if (t.lo[1] > s.hi[1] || s.lo[1] > t.hi[1] || t.lo[2] > s.hi[2] || s.lo[2] > t.hi[2]) {
                continue;
            }
            if (plainlyApart(s, t) || plainlyApart(t, s) || separatedInProjection(s, t)) continue;
            if (meetOnlyWhereShared(s, t)) continue;
            found.push_back("triangles" + describe(s) + " and" + describe(t) + " cross");
            if (found.size() >= limit) break;
        }
    }
    return found;
}

}  // namespace meshcheck
