// Contour nesting in three steps:
// 1. holder sets: a sweep upwards over the first points keeps the polygons whose y range holds
//    the point's height; of those, the ones whose box holds the point in x as well test it
//    against the edges a row grid lists at that height;
// 2. the tree: taken in order of holder count, a polygon whose holders are exactly its parent's
//    holders plus the parent (the one holder with one holder fewer) hangs below that parent;
// 3. direct holes: a hole in the tree belongs directly to its parent alone; any other hole looks
//    for a polygon between it and each outline that holds it.
// Every inside test gives the bit of POLYGON::isInside: the same crossing test on the same edges,
// leaving out only edges and polygons that provably cannot change the count.
#include "nesting.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <memory>

namespace {

constexpr uint32_t NONE = static_cast<uint32_t>(-1);

// Coordinates up to this size keep every step of the crossing test finite.
constexpr double kCleanLimit = 1e300;

// Polygons of few points are tested edge by edge; a row grid does not pay for itself.
constexpr long kGridMinPoints = 16;

// A grid row lists the edges whose y range reaches into it; the grid is coarsened until the
// listed entries stay within this many per edge (tall edges sit in many rows).
constexpr size_t kEntriesPerEdge = 8;

// Whether the polygon's first point is usable as a test point: a point that is not finite lies
// inside no polygon whose own points are all finite.
bool finitePoint(const VECTOR& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The crossing test of edge i (from point i to point i - 1) for the point (x, y), written exactly
// as POLYGON::isInside writes it.
bool crosses(const std::vector<VECTOR>& v, long i, double x, double y) {
    const long n = static_cast<long>(v.size());
    const VECTOR& pi = v[i];
    const VECTOR& pj = v[i == 0 ? n - 1 : i - 1];
    const bool straddles = (pi.y <= y && y < pj.y) || (pj.y <= y && y < pi.y);
    return straddles && x < pi.x + (pj.x - pi.x) * (y - pi.y) / (pj.y - pi.y);
}

// The box of a polygon whose points are all finite and of moderate size ("clean"). For such a
// polygon the crossing test has these properties, which the pruning below rests on:
// - an edge straddles height y only when exactly one of its ends lies at or below y, so every
//   height is straddled by an even number of edges;
// - a straddling edge's crossing abscissa lies within the box's x range widened by `margin`
//   (the quotient never leaves [0, 1], so the rounding of the difference, the product and the
//   sum moves the abscissa by a few units in the last place of the largest one at most).
// Hence a point below yMin, at or above yMax, right of xMax + margin (no crossing) or left of
// xMin - margin (every straddling edge crosses, an even count) lies outside.
class Box {
public:
    bool clean = false;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double margin = 0;

    Box() = default;
    explicit Box(const POLYGON& polygon) {
        clean = true;
        xMin = xMax = polygon.vertices[0].x;
        yMin = yMax = polygon.vertices[0].y;
        for (const VECTOR& p : polygon.vertices) {
            if (!(std::fabs(p.x) <= kCleanLimit) || !(std::fabs(p.y) <= kCleanLimit)) {
                clean = false;
                return;
            }
            xMin = std::min(xMin, p.x);
            xMax = std::max(xMax, p.x);
            yMin = std::min(yMin, p.y);
            yMax = std::max(yMax, p.y);
        }
        margin = 32 * DBL_EPSILON * std::max(std::fabs(xMin), std::fabs(xMax)) + DBL_MIN;
    }
    // False only where the point certainly lies outside (see above).
    bool mayHold(double x, double y) const {
        return yMin <= y && y < yMax && xMin - margin <= x && x <= xMax + margin;
    }
};

// The edges of a clean polygon by rows of height: row r lists every edge whose y range meets the
// row, so the edges that straddle a height are all in that height's row. Rows come from a
// monotone map of y, so an edge from lo to hi is in every row from row(lo) to row(hi).
class EdgeRows {
public:
    EdgeRows(const POLYGON& polygon, const Box& box) : points(polygon.vertices) {
        const long n = polygon.numpoints();
        yMin = box.yMin;
        rows = static_cast<size_t>(n);
        for (;;) {
            setScale(box);
            size_t entries = 0;
            for (long i = 0; i < n; ++i) {
                size_t lo, hi;
                if (span(i, lo, hi)) entries += hi - lo + 1;
            }
            if (entries <= kEntriesPerEdge * static_cast<size_t>(n) || rows == 1) break;
            rows /= 2;
        }
        start.assign(rows + 1, 0);
        for (long i = 0; i < n; ++i) {
            size_t lo, hi;
            if (!span(i, lo, hi)) continue;
            for (size_t r = lo; r <= hi; ++r) ++start[r + 1];
        }
        for (size_t r = 0; r < rows; ++r) start[r + 1] += start[r];
        edges.resize(start[rows]);
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        for (long i = 0; i < n; ++i) {
            size_t lo, hi;
            if (!span(i, lo, hi)) continue;
            for (size_t r = lo; r <= hi; ++r) edges[fill[r]++] = static_cast<uint32_t>(i);
        }
    }

    // Whether (x, y) lies inside by the crossing count over the edges of y's row.
    bool holds(double x, double y) const {
        const size_t r = row(y);
        bool inside = false;
        for (uint32_t k = start[r]; k < start[r + 1]; ++k) {
            if (crosses(points, edges[k], x, y)) inside = !inside;
        }
        return inside;
    }

private:
    const std::vector<VECTOR>& points;
    double yMin = 0;
    double scale = 0;
    size_t rows = 1;
    std::vector<uint32_t> start;
    std::vector<uint32_t> edges;

    void setScale(const Box& box) {
        scale = static_cast<double>(rows) / (box.yMax - box.yMin);
        if (!std::isfinite(scale)) {
            rows = 1;
            scale = 0;
        }
    }
    size_t row(double y) const {
        const double t = (y - yMin) * scale;
        if (!(t > 0)) return 0;
        if (!(t < static_cast<double>(rows))) return rows - 1;
        return std::min(static_cast<size_t>(t), rows - 1);
    }
    // The rows of edge i; false for a level edge, which straddles no height.
    bool span(long i, size_t& lo, size_t& hi) const {
        const long n = static_cast<long>(points.size());
        const double a = points[i].y;
        const double b = points[i == 0 ? n - 1 : i - 1].y;
        if (a == b) return false;
        lo = row(std::min(a, b));
        hi = row(std::max(a, b));
        return true;
    }
};

// Step 1: holders[l] for every l, ascending.
void findHolders(const std::vector<POLYGON>& polygons, Nesting& nesting) {
    const size_t n = polygons.size();
    std::vector<std::vector<uint32_t>>& holders = nesting.holders;
    holders.assign(n, {});

    std::vector<Box> boxes(n);
    std::vector<uint32_t> cleanHolders;
    std::vector<uint32_t> points;
    for (size_t k = 0; k < n; ++k) {
        if (!enclosesArea(polygons[k])) continue;
        boxes[k] = Box(polygons[k]);
        if (finitePoint(polygons[k].vertices[0])) points.push_back(static_cast<uint32_t>(k));
        if (boxes[k].clean && boxes[k].yMin < boxes[k].yMax)
            cleanHolders.push_back(static_cast<uint32_t>(k));
    }

    // Polygons with points that are not finite or huge are tested against every polygon.
    for (size_t k = 0; k < n; ++k) {
        if (!enclosesArea(polygons[k]) || boxes[k].clean) continue;
        for (size_t l = 0; l < n; ++l) {
            if (l != k && enclosesArea(polygons[l]) && polygons[l].isInside(polygons[k]))
                holders[l].push_back(static_cast<uint32_t>(k));
        }
    }

    // The sweep: first points upwards, polygons entering at their lowest height and leaving at
    // their highest.
    auto pointY = [&](uint32_t l) { return polygons[l].vertices[0].y; };
    std::stable_sort(points.begin(), points.end(),
                     [&](uint32_t a, uint32_t b) { return pointY(a) < pointY(b); });
    std::stable_sort(cleanHolders.begin(), cleanHolders.end(),
                     [&](uint32_t a, uint32_t b) { return boxes[a].yMin < boxes[b].yMin; });
    std::vector<std::unique_ptr<EdgeRows>> grids(n);
    std::vector<uint32_t> active;
    size_t next = 0;
    for (uint32_t l : points) {
        const double x = polygons[l].vertices[0].x;
        const double y = polygons[l].vertices[0].y;
        while (next < cleanHolders.size() && boxes[cleanHolders[next]].yMin <= y)
            active.push_back(cleanHolders[next++]);
        size_t kept = 0;
        for (uint32_t k : active) {
            if (boxes[k].yMax <= y) continue;  // passed below for good
            active[kept++] = k;
            if (k == l || !boxes[k].mayHold(x, y)) continue;
            const POLYGON& holder = polygons[k];
            bool inside;
            if (holder.numpoints() < kGridMinPoints) {
                inside = polygons[l].isInside(holder) != 0;
            } else {
                if (!grids[k]) grids[k] = std::make_unique<EdgeRows>(holder, boxes[k]);
                inside = grids[k]->holds(x, y);
            }
            if (inside) holders[l].push_back(k);
        }
        active.resize(kept);
    }
    for (std::vector<uint32_t>& h : holders) std::sort(h.begin(), h.end());
}

// Step 2: parent[l] for the polygons in the tree, NONE for roots and for polygons outside it;
// inTree[l] tells which. A polygon is in the tree when its holders are exactly the chain of its
// parent and the parent's ancestors.
void findTree(const Nesting& nesting, std::vector<uint32_t>& parent, std::vector<uint8_t>& inTree) {
    const std::vector<std::vector<uint32_t>>& holders = nesting.holders;
    const size_t n = holders.size();
    parent.assign(n, NONE);
    inTree.assign(n, 0);
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return holders[a].size() < holders[b].size();
    });
    std::vector<uint32_t> stamp(n, NONE);
    for (uint32_t l : order) {
        const std::vector<uint32_t>& held = holders[l];
        if (held.empty()) {
            inTree[l] = 1;
            continue;
        }
        uint32_t p = NONE;
        bool unique = true;
        for (uint32_t k : held) {
            if (holders[k].size() + 1 != held.size()) continue;
            if (p != NONE) unique = false;
            p = k;
        }
        if (p == NONE || !unique || !inTree[p]) continue;
        // The chain of p has as many members as l has holders; l is in the tree when every
        // holder of l is on it.
        for (uint32_t q = p; q != NONE; q = parent[q]) stamp[q] = l;
        bool chain = true;
        for (uint32_t k : held) chain = chain && stamp[k] == l;
        if (!chain) continue;
        parent[l] = p;
        inTree[l] = 1;
    }
}

bool holds(const Nesting& nesting, uint32_t k, uint32_t m) {
    const std::vector<uint32_t>& h = nesting.holders[m];
    return std::binary_search(h.begin(), h.end(), k);
}

}  // namespace

Nesting FindNesting(const std::vector<POLYGON>& polygons) {
    const size_t n = polygons.size();
    Nesting nesting;
    findHolders(polygons, nesting);
    std::vector<uint32_t> parent;
    std::vector<uint8_t> inTree;
    findTree(nesting, parent, inTree);

    // Step 3, holes in ascending order so that each outline's list comes out ascending.
    nesting.holes.assign(n, {});
    std::vector<uint32_t> between;
    for (size_t l = 0; l < n; ++l) {
        const std::vector<uint32_t>& held = nesting.holders[l];
        if (held.empty() || polygons[l].orientation != 1) continue;
        if (inTree[l]) {
            // The parent lies between l and every other holder, and nothing lies between the
            // parent and l.
            if (polygons[parent[l]].orientation == 0)
                nesting.holes[parent[l]].push_back(static_cast<uint32_t>(l));
            continue;
        }
        // The holders with most holders of their own are the likeliest to lie between.
        between = held;
        std::stable_sort(between.begin(), between.end(), [&](uint32_t a, uint32_t b) {
            return nesting.holders[a].size() > nesting.holders[b].size();
        });
        for (uint32_t k : held) {
            if (polygons[k].orientation != 0) continue;
            bool direct = true;
            for (uint32_t m : between) {
                if (m != k && holds(nesting, k, m)) {
                    direct = false;
                    break;
                }
            }
            if (direct) nesting.holes[k].push_back(static_cast<uint32_t>(l));
        }
    }

    nesting.face.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        nesting.face[i] = enclosesArea(polygons[i]) &&
                          (polygons[i].orientation == 0 || nesting.holders[i].empty());
    }
    return nesting;
}
