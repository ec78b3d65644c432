#include "grid_region.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <queue>

#include <polyclipping/clipper.hpp>

#include "plane_predicates.h"

// ---------------------------------------------------------------------------------------------
// Grid predicates, exact in 128-bit integers

namespace {

__extension__ typedef __int128 Wide;

// Twice the signed area of the triangle a, b, c: positive when a, b, c turn counter-clockwise.
Wide area(const GridPoint& a, const GridPoint& b, const GridPoint& c) {
    assert(WithinGridReach(a) && WithinGridReach(b) && WithinGridReach(c));
    return Wide(b.x - a.x) * Wide(c.y - a.y) - Wide(c.x - a.x) * Wide(b.y - a.y);
}

bool equals(const GridPoint& a, const GridPoint& b) { return a.x == b.x && a.y == b.y; }

// Twice the signed area of a loop.
Wide loopArea(const GridLoop& loop) {
    Wide sum = 0;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        sum += Wide(loop[j].x) * Wide(loop[i].y) - Wide(loop[i].x) * Wide(loop[j].y);
    }
    return sum;
}

constexpr int kOutside = 0;
constexpr int kInside = 1;
constexpr int kOnBoundary = -1;

// Where p stands to the loop: inside, outside or on its boundary (crossings of a ray towards +x).
int locate(const GridPoint& p, const GridLoop& loop) {
    bool inside = false;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const GridPoint& a = loop[j];
        const GridPoint& b = loop[i];
        const Wide s = area(a, b, p);
        if (s == 0 && Between(a, b, p)) return kOnBoundary;
        if ((a.y > p.y) != (b.y > p.y) && ((b.y > a.y) == (s > 0))) inside = !inside;
    }
    return inside ? kInside : kOutside;
}

// Whether loop `inner` lies inside loop `outer`, the two neither crossing nor touching: decided by
// the first point of `inner` that is not on `outer`.
int loopInside(const GridLoop& inner, const GridLoop& outer) {
    for (const GridPoint& p : inner) {
        const int where = locate(p, outer);
        if (where != kOnBoundary) return where;
    }
    return kOnBoundary;
}

// ---------------------------------------------------------------------------------------------
// Triangulation of a region bounded by loops: holes are bridged into their outer loop through
// visible vertices, then ears are cut from the single boundary that results.

class RegionTriangulator {
public:
    explicit RegionTriangulator(std::vector<LoopTriangle>& out) : triangles(out) {}

    // The outer loop (counter-clockwise after linking) and its holes (clockwise).
    bool cut(const std::vector<GridLoop>& loops, size_t outer, const std::vector<size_t>& holes) {
        nodes.clear();
        const int start = linkLoop(loops[outer], static_cast<uint32_t>(outer), true);
        std::vector<int> holeStarts;
        for (size_t h : holes) {
            holeStarts.push_back(linkLoop(loops[h], static_cast<uint32_t>(h), false));
        }
        if (!eliminateHoles(start, holeStarts)) return false;
        return earcut(start);
    }

private:
    struct Node {
        GridPoint p;
        LoopVertex id;
        int prev = -1;
        int next = -1;
        bool removed = false;
    };

    std::vector<Node> nodes;
    std::vector<LoopTriangle>& triangles;

    // Links the loop's points into a ring running counter-clockwise (or clockwise) and answers
    // one of its nodes.
    int linkLoop(const GridLoop& loop, uint32_t loopIndex, bool counterClockwise) {
        const bool reverse = (loopArea(loop) > 0) != counterClockwise;
        const int first = static_cast<int>(nodes.size());
        const size_t n = loop.size();
        for (size_t k = 0; k < n; ++k) {
            const size_t i = reverse ? n - 1 - k : k;
            Node node;
            node.p = loop[i];
            node.id.loop = loopIndex;
            node.id.point = static_cast<uint32_t>(i);
            node.prev = first + static_cast<int>(k == 0 ? n - 1 : k - 1);
            node.next = first + static_cast<int>(k + 1 == n ? 0 : k + 1);
            nodes.push_back(node);
        }
        return first;
    }

    // Whether the direction from node v towards t leaves v into the region, which lies to the
    // left of the ring's travel (strictly: not along either edge).
    bool inSector(int v, const GridPoint& t) const {
        const GridPoint& a = nodes[nodes[v].prev].p;
        const GridPoint& p = nodes[v].p;
        const GridPoint& b = nodes[nodes[v].next].p;
        if (area(a, p, b) > 0) return area(a, p, t) > 0 && area(p, b, t) > 0;
        return area(a, p, t) > 0 || area(p, b, t) > 0;
    }

    // Whether the segment from node u to node v crosses or touches any edge of the rings that
    // start at `rings`, other than at u's or v's own place.
    bool blocked(int u, int v, const std::vector<int>& rings) const {
        const GridPoint& a = nodes[u].p;
        const GridPoint& b = nodes[v].p;
        for (int start : rings) {
            int e = start;
            do {
                const GridPoint& c = nodes[e].p;
                const GridPoint& d = nodes[nodes[e].next].p;
                if (ClosedSegmentsMeet(a, b, c, d, area)) {
                    const bool atEnd = equals(c, a) || equals(d, a) || equals(c, b) || equals(d, b);
                    const bool alongIt = area(a, b, c) == 0 && area(a, b, d) == 0;
                    if (!atEnd || alongIt) return true;
                }
                e = nodes[e].next;
            } while (e != start);
        }
        return false;
    }

    // Cuts the ring open at a and b and joins the two places by a two-way bridge: a, b, ... (b's
    // ring) ..., b', a', ... (a's ring).
    void splitRing(int a, int b) {
        const int a2 = static_cast<int>(nodes.size());
        nodes.push_back(nodes[a]);
        const int b2 = static_cast<int>(nodes.size());
        nodes.push_back(nodes[b]);
        const int an = nodes[a].next;
        const int bp = nodes[b].prev;
        nodes[a].next = b;
        nodes[b].prev = a;
        nodes[a2].next = an;
        nodes[an].prev = a2;
        nodes[b2].next = a2;
        nodes[a2].prev = b2;
        nodes[bp].next = b2;
        nodes[b2].prev = bp;
    }

    // Finds a bridge from the hole to the outer ring: the nearest ring vertex that the hole vertex
    // sees, hole vertices tried from the rightmost one on.
    bool findHoleBridge(int outer, int hole, const std::vector<int>& obstacles) {
        std::vector<int> holeNodes;
        int h = hole;
        do {
            holeNodes.push_back(h);
            h = nodes[h].next;
        } while (h != hole);
        std::stable_sort(holeNodes.begin(), holeNodes.end(), [&](int a, int b) {
            return nodes[a].p.x > nodes[b].p.x ||
                   (nodes[a].p.x == nodes[b].p.x && nodes[a].p.y < nodes[b].p.y);
        });
        std::vector<int> ring;
        int r = outer;
        do {
            ring.push_back(r);
            r = nodes[r].next;
        } while (r != outer);
        std::vector<int> rings = obstacles;
        rings.push_back(outer);
        for (int m : holeNodes) {
            const GridPoint& mp = nodes[m].p;
            std::vector<std::pair<Wide, int>> candidates;
            for (int c : ring) {
                const Wide dx = nodes[c].p.x - mp.x;
                const Wide dy = nodes[c].p.y - mp.y;
                candidates.emplace_back(dx * dx + dy * dy, c);
            }
            std::sort(candidates.begin(), candidates.end());
            for (const auto& candidate : candidates) {
                const int c = candidate.second;
                if (equals(nodes[c].p, mp)) continue;
                if (!inSector(c, mp) || !inSector(m, nodes[c].p)) continue;
                if (blocked(c, m, rings)) continue;
                splitRing(c, m);
                return true;
            }
        }
        return false;
    }

    // Bridges every hole into the outer ring, rightmost holes first, so that the holes still
    // waiting never stand between a hole and the ring.
    bool eliminateHoles(int outer, std::vector<int> holes) {
        auto rightmost = [&](int start) {
            int best = start;
            int h = nodes[start].next;
            while (h != start) {
                if (nodes[h].p.x > nodes[best].p.x) best = h;
                h = nodes[h].next;
            }
            return nodes[best].p.x;
        };
        std::stable_sort(holes.begin(), holes.end(),
                         [&](int a, int b) { return rightmost(a) > rightmost(b); });
        for (size_t i = 0; i < holes.size(); ++i) {
            const std::vector<int> waiting(holes.begin() + static_cast<std::ptrdiff_t>(i),
                                           holes.end());
            if (!findHoleBridge(outer, holes[i], waiting)) return false;
        }
        return true;
    }

    // Whether t lies strictly inside the angle of the counter-clockwise triangle at corner v,
    // whose other corners follow as first and second.
    static bool inCorner(const GridPoint& v, const GridPoint& first, const GridPoint& second,
                         const GridPoint& t) {
        return area(v, first, t) > 0 && area(v, second, t) < 0;
    }

    // Whether the ear at node b may be cut: its corner turns left, and no other vertex lies in
    // or on the triangle, except a second copy of a corner (a bridge end) whose edges stay out
    // of the triangle.
    bool isEar(int b, const std::vector<int>& byX) const {
        const int a = nodes[b].prev;
        const int c = nodes[b].next;
        const GridPoint& pa = nodes[a].p;
        const GridPoint& pb = nodes[b].p;
        const GridPoint& pc = nodes[c].p;
        if (area(pa, pb, pc) <= 0) return false;
        const int64_t minX = std::min({pa.x, pb.x, pc.x});
        const int64_t maxX = std::max({pa.x, pb.x, pc.x});
        const int64_t minY = std::min({pa.y, pb.y, pc.y});
        const int64_t maxY = std::max({pa.y, pb.y, pc.y});
        auto first = std::lower_bound(byX.begin(), byX.end(), minX,
                                      [&](int n, int64_t x) { return nodes[n].p.x < x; });
        for (auto it = first; it != byX.end() && nodes[*it].p.x <= maxX; ++it) {
            const int q = *it;
            if (q == a || q == b || q == c || nodes[q].removed) continue;
            const GridPoint& p = nodes[q].p;
            if (p.y < minY || p.y > maxY) continue;
            if (area(pa, pb, p) < 0 || area(pb, pc, p) < 0 || area(pc, pa, p) < 0) continue;
            const GridPoint* corner[3][3] = {{&pa, &pb, &pc}, {&pb, &pc, &pa}, {&pc, &pa, &pb}};
            bool copyOfCorner = false;
            for (const auto& k : corner) {
                if (!equals(p, *k[0])) continue;
                copyOfCorner = true;
                const GridPoint& before = nodes[nodes[q].prev].p;
                const GridPoint& after = nodes[nodes[q].next].p;
                if (inCorner(*k[0], *k[1], *k[2], before) || inCorner(*k[0], *k[1], *k[2], after)) {
                    return false;
                }
            }
            if (!copyOfCorner) return false;
        }
        return true;
    }

    void emit(int a, int b, int c) { triangles.push_back({nodes[a].id, nodes[b].id, nodes[c].id}); }

    // Cuts ears around the ring until three nodes are left; false when a whole round finds none.
    bool earcut(int start) {
        std::vector<int> byX;
        int count = 0;
        int r = start;
        do {
            byX.push_back(r);
            ++count;
            r = nodes[r].next;
        } while (r != start);
        std::sort(byX.begin(), byX.end(), [&](int a, int b) {
            return nodes[a].p.x < nodes[b].p.x || (nodes[a].p.x == nodes[b].p.x && a < b);
        });
        int ear = start;
        int stop = ear;
        while (count > 3) {
            const int prev = nodes[ear].prev;
            const int next = nodes[ear].next;
            if (isEar(ear, byX)) {
                emit(prev, ear, next);
                nodes[prev].next = next;
                nodes[next].prev = prev;
                nodes[ear].removed = true;
                --count;
                ear = next;
                stop = ear;
                continue;
            }
            ear = next;
            if (ear == stop) return false;
        }
        const int a = nodes[ear].prev;
        const int c = nodes[ear].next;
        if (area(nodes[a].p, nodes[ear].p, nodes[c].p) <= 0) return false;
        emit(a, ear, c);
        return true;
    }
};

// Whether d lies inside the circle through the counter-clockwise triangle a, b, c, by a margin
// that rounding cannot fake. Only the shape of the triangles depends on it, never their validity.
bool inCircle(const GridPoint& a, const GridPoint& b, const GridPoint& c, const GridPoint& d) {
    const double adx = double(a.x - d.x), ady = double(a.y - d.y);
    const double bdx = double(b.x - d.x), bdy = double(b.y - d.y);
    const double cdx = double(c.x - d.x), cdy = double(c.y - d.y);
    const double alift = adx * adx + ady * ady;
    const double blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;
    const double bc = bdx * cdy - cdx * bdy;
    const double ca = cdx * ady - adx * cdy;
    const double ab = adx * bdy - bdx * ady;
    const double det = alift * bc + blift * ca + clift * ab;
    const double scale = alift * std::fabs(bc) + blift * std::fabs(ca) + clift * std::fabs(ab);
    return det > scale * 1e-12;
}

// Lawson's flips: every edge that is not a loop edge and whose opposite corner lies inside the
// circle of its neighbour is replaced by the other diagonal of the two triangles, until none is
// left. Ear cutting leaves long fans; this gives the constrained Delaunay triangulation, whose
// triangles reach across the region instead of running along its loops.
class DelaunayFlipper {
public:
    DelaunayFlipper(const std::vector<GridLoop>& loopSet, std::vector<LoopTriangle>& triangleSet)
        : loops(loopSet), triangles(triangleSet), neighbours(triangleSet.size()) {}

    void run() {
        linkNeighbours();
        std::vector<std::pair<size_t, int>> pending;
        for (size_t t = 0; t < triangles.size(); ++t) {
            for (int k = 0; k < 3; ++k) pending.emplace_back(t, k);
        }
        // With an exact circle test Lawson's flips end by themselves; this one is rounded, inside
        // its margin, so a budget makes sure the loop ends whatever the rounding does. Twenty
        // flips a triangle, and a hundred more so that the smallest regions are never cut short,
        // leave room for a full flip sequence; stopping early would only leave some triangles
        // less well shaped, never invalid.
        size_t budget = 20 * triangles.size() + 100;
        while (!pending.empty() && budget > 0) {
            const std::pair<size_t, int> edge = pending.back();
            pending.pop_back();
            if (flip(edge.first, edge.second, pending)) --budget;
        }
    }

private:
    static constexpr size_t kNone = SIZE_MAX;
    const std::vector<GridLoop>& loops;
    std::vector<LoopTriangle>& triangles;
    // neighbours[t][k]: the triangle across the edge from corner k to corner k + 1 of t.
    std::vector<std::array<size_t, 3>> neighbours;

    static uint64_t idOf(const LoopVertex& v) { return (uint64_t(v.loop) << 32) | v.point; }
    const GridPoint& at(const LoopVertex& v) const { return loops[v.loop][v.point]; }

    // Pairs the triangles that share an edge, the edge's two ends sorted to find each other.
    void linkNeighbours() {
        struct Side {
            uint64_t low, high;
            size_t triangle;
            int corner;
        };
        std::vector<Side> sides;
        for (size_t t = 0; t < triangles.size(); ++t) {
            neighbours[t] = {kNone, kNone, kNone};
            for (int k = 0; k < 3; ++k) {
                const uint64_t u = idOf(triangles[t][k]);
                const uint64_t v = idOf(triangles[t][(k + 1) % 3]);
                sides.push_back({std::min(u, v), std::max(u, v), t, k});
            }
        }
        std::sort(sides.begin(), sides.end(), [](const Side& a, const Side& b) {
            return a.low < b.low || (a.low == b.low && (a.high < b.high ||
                                                        (a.high == b.high && a.triangle < b.triangle)));
        });
        for (size_t i = 0; i < sides.size();) {
            size_t j = i;
            while (j < sides.size() && sides[j].low == sides[i].low && sides[j].high == sides[i].high) {
                ++j;
            }
            // Only an edge with exactly two triangles is inside the region.
            if (j - i == 2) {
                neighbours[sides[i].triangle][sides[i].corner] = sides[i + 1].triangle;
                neighbours[sides[i + 1].triangle][sides[i + 1].corner] = sides[i].triangle;
            }
            i = j;
        }
    }

    bool isLoopEdge(const LoopVertex& u, const LoopVertex& v) const {
        if (u.loop != v.loop) return false;
        const uint32_t n = static_cast<uint32_t>(loops[u.loop].size());
        return (u.point + 1) % n == v.point || (v.point + 1) % n == u.point;
    }

    // The corner of triangle t whose edge leads to triangle `other`.
    int sideTowards(size_t t, size_t other) const {
        for (int k = 0; k < 3; ++k) {
            if (neighbours[t][k] == other) return k;
        }
        return -1;
    }

    // Redirects the neighbour across the edge from `from` to `to`.
    void relink(size_t neighbour, size_t from, size_t to) {
        if (neighbour == kNone) return;
        const int k = sideTowards(neighbour, from);
        if (k >= 0) neighbours[neighbour][k] = to;
    }

    bool flip(size_t t1, int k1, std::vector<std::pair<size_t, int>>& pending) {
        const size_t t2 = neighbours[t1][k1];
        if (t2 == kNone) return false;
        // In t1 the edge runs a -> b with c opposite; in t2 it runs b -> a with d opposite.
        const LoopVertex a = triangles[t1][k1];
        const LoopVertex b = triangles[t1][(k1 + 1) % 3];
        const LoopVertex c = triangles[t1][(k1 + 2) % 3];
        const int k2 = sideTowards(t2, t1);
        if (k2 < 0 || idOf(triangles[t2][k2]) != idOf(b) ||
            idOf(triangles[t2][(k2 + 1) % 3]) != idOf(a)) {
            return false;
        }
        const LoopVertex d = triangles[t2][(k2 + 2) % 3];
        if (isLoopEdge(a, b)) return false;
        if (area(at(a), at(d), at(c)) <= 0 || area(at(d), at(b), at(c)) <= 0) return false;
        if (!inCircle(at(a), at(b), at(c), at(d))) return false;
        // Neighbours outside the quad: across b-c and c-a (of t1), a-d and d-b (of t2).
        const size_t nbc = neighbours[t1][(k1 + 1) % 3];
        const size_t nca = neighbours[t1][(k1 + 2) % 3];
        const size_t nad = neighbours[t2][(k2 + 1) % 3];
        const size_t ndb = neighbours[t2][(k2 + 2) % 3];
        // t1 becomes (a, d, c): edges a-d, d-c, c-a; t2 becomes (d, b, c): edges d-b, b-c, c-d.
        triangles[t1] = {a, d, c};
        triangles[t2] = {d, b, c};
        neighbours[t1] = {nad, t2, nca};
        neighbours[t2] = {ndb, nbc, t1};
        relink(nad, t2, t1);
        relink(nbc, t1, t2);
        pending.emplace_back(t1, 0);
        pending.emplace_back(t1, 2);
        pending.emplace_back(t2, 0);
        pending.emplace_back(t2, 1);
        return true;
    }
};

}  // namespace

std::vector<std::vector<size_t>> SplitRegions(const std::vector<GridLoop>& loops) {
    const size_t n = loops.size();
    std::vector<size_t> depth(n, 0);
    std::vector<std::vector<size_t>> around(n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            if (i != j && loopInside(loops[i], loops[j]) == kInside) around[i].push_back(j);
        }
        depth[i] = around[i].size();
    }
    std::vector<std::vector<size_t>> regions;
    std::vector<size_t> regionOf(n, SIZE_MAX);
    for (size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 != 0) continue;
        regionOf[i] = regions.size();
        regions.push_back({i});
    }
    for (size_t i = 0; i < n; ++i) {
        if (depth[i] % 2 == 0) continue;
        for (size_t j : around[i]) {
            if (depth[j] + 1 == depth[i] && regionOf[j] != SIZE_MAX) regions[regionOf[j]].push_back(i);
        }
    }
    return regions;
}

bool TriangulateLoops(const std::vector<GridLoop>& loops, std::vector<LoopTriangle>& triangles) {
    triangles.clear();
    const size_t n = loops.size();
    for (const GridLoop& loop : loops) {
        if (loop.size() < 3) return false;
    }
    // The depth of a loop is the number of loops around it: even depths bound the region from
    // outside, odd depths are its holes. A hole belongs to the loop around it one level up.
    std::vector<std::vector<size_t>> around(n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            if (i == j) continue;
            const int where = loopInside(loops[i], loops[j]);
            if (where == kOnBoundary) return false;
            if (where == kInside) around[i].push_back(j);
        }
    }
    std::vector<std::vector<size_t>> holes(n);
    for (size_t i = 0; i < n; ++i) {
        if (around[i].size() % 2 == 0) continue;
        for (size_t j : around[i]) {
            if (around[j].size() + 1 == around[i].size()) holes[j].push_back(i);
        }
    }
    RegionTriangulator triangulator(triangles);
    for (size_t i = 0; i < n; ++i) {
        if (around[i].size() % 2 != 0) continue;
        if (!triangulator.cut(loops, i, holes[i])) return false;
    }
    DelaunayFlipper(loops, triangles).run();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Offsetting regions

bool OffsetInward(const std::vector<GridLoop>& loops, double distance, double miterLimit,
                  std::vector<GridLoop>& result, double cleanDistance) {
    result.clear();
    try {
        ClipperLib::Paths paths;
        for (const GridLoop& loop : loops) {
            ClipperLib::Path path;
            for (const GridPoint& p : loop) path.emplace_back(p.x, p.y);
            paths.push_back(std::move(path));
        }
        ClipperLib::ClipperOffset offset(miterLimit);
        offset.AddPaths(paths, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        ClipperLib::Paths shrunk;
        offset.Execute(shrunk, -distance);
        ClipperLib::CleanPolygons(shrunk, cleanDistance);
        // Cleaning empties a loop that has shrunk to a line or a point (a stroke exactly twice
        // the distance wide); such loops enclose nothing, and Clipper refuses a union of none.
        shrunk.erase(std::remove_if(shrunk.begin(), shrunk.end(),
                                    [](const ClipperLib::Path& path) { return path.size() < 3; }),
                     shrunk.end());
        // Everything vanished: the region is nowhere thicker than twice the distance.
        if (shrunk.empty()) return true;
        // A second union under the non-zero rule splits loops where they touch themselves or
        // each other, so that every loop of the result is strictly simple.
        ClipperLib::Clipper clipper;
        clipper.StrictlySimple(true);
        clipper.AddPaths(shrunk, ClipperLib::ptSubject, true);
        ClipperLib::Paths simple;
        if (!clipper.Execute(ClipperLib::ctUnion, simple, ClipperLib::pftNonZero,
                             ClipperLib::pftNonZero)) {
            return false;
        }
        for (const ClipperLib::Path& path : simple) {
            if (path.size() < 3) continue;
            GridLoop loop;
            for (const ClipperLib::IntPoint& p : path) loop.push_back(GridPoint{p.X, p.Y});
            result.push_back(std::move(loop));
        }
    } catch (const ClipperLib::clipperException&) {
        result.clear();
        return false;
    }
    return true;
}
