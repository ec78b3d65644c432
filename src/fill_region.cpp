#include "fill_region.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "grid_region.h"
#include "plane_predicates.h"

namespace {

// The grid of the robust faces: 2^30 units per em, coordinates below 4e15 units, so that every
// product of the predicates below fits in 128 bits.
constexpr double kGridScale = 1073741824.0;
constexpr double kGridLimit = 4.0e15;
// How far, in grid units, a pinch point is moved into each part that meets there: about a
// millionth of an em.
constexpr double kPinchShift = 1024.0;
// How far, in grid units, a point of a united region may lie off the line through its neighbours
// and still be dropped when the region needs a second union.
constexpr double kCleanDistance = 1.5;

__extension__ typedef __int128 Wide;

bool equals(const GridPoint& a, const GridPoint& b) { return a.x == b.x && a.y == b.y; }

bool toGridPoint(const VECTOR& p, GridPoint& g, double scale = kGridScale) {
    const double x = std::nearbyint(p.x * scale);
    const double y = std::nearbyint(p.y * scale);
    if (!(std::fabs(x) < kGridLimit) || !(std::fabs(y) < kGridLimit)) return false;
    g.x = static_cast<int64_t>(x);
    g.y = static_cast<int64_t>(y);
    return true;
}

// Twice the signed area of a, b, c: positive when they turn counter-clockwise.
Wide turn(const GridPoint& a, const GridPoint& b, const GridPoint& c) {
    assert(WithinGridReach(a) && WithinGridReach(b) && WithinGridReach(c));
    return Wide(b.x - a.x) * Wide(c.y - a.y) - Wide(c.x - a.x) * Wide(b.y - a.y);
}

Wide dot(const GridPoint& o, const GridPoint& a, const GridPoint& b) {
    assert(WithinGridReach(o) && WithinGridReach(a) && WithinGridReach(b));
    return Wide(a.x - o.x) * Wide(b.x - o.x) + Wide(a.y - o.y) * Wide(b.y - o.y);
}

// Whether p lies on segment ab other than at its ends.
bool strictlyOn(const GridPoint& a, const GridPoint& b, const GridPoint& p) {
    return turn(a, b, p) == 0 && Between(a, b, p) && !equals(a, p) && !equals(b, p);
}

Wide twiceArea(const GridLoop& loop) {
    Wide sum = 0;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        sum += Wide(loop[j].x) * Wide(loop[i].y) - Wide(loop[i].x) * Wide(loop[j].y);
    }
    return sum;
}

// Whether p lies inside the loop (crossings of a ray towards +x); p must not lie on it.
bool inside(const GridPoint& p, const GridLoop& loop) {
    bool in = false;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const GridPoint& a = loop[j];
        const GridPoint& b = loop[i];
        if ((a.y > p.y) != (b.y > p.y) && ((b.y > a.y) == (turn(a, b, p) > 0))) in = !in;
    }
    return in;
}

// One loop edge, for the sweep.
using Edge = LoopEdge<GridPoint>;

// Hands every pair of edges whose bounding boxes overlap to `visit`, in a fixed order, until it
// returns true; answers whether it did.
template <class Visit>
bool sweepEdges(const std::vector<GridLoop>& loops, Visit visit) {
    std::vector<Edge> edges;
    for (size_t l = 0; l < loops.size(); ++l) {
        for (size_t j = 0; j < loops[l].size(); ++j) edges.push_back(Edge::Of(loops[l], l, j));
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) {
        return std::tie(e.minX, e.loop, e.index) < std::tie(f.minX, f.loop, f.index);
    });
    return AnyOverlappingPair(edges, visit);
}

// Whether f follows e in one loop (they share e.b = f.a).
bool follows(const Edge& e, const Edge& f) {
    return e.loop == f.loop && (e.index + 1) % e.count == f.index;
}

// Whether edge f, following e, runs back along it: no turn at their shared point, and f's end on
// the side of it where e began.
bool foldsBack(const Edge& e, const Edge& f) {
    assert(follows(e, f) && equals(e.b, f.a));
    return turn(e.a, e.b, f.b) == 0 && dot(e.b, e.a, f.b) > 0;
}

// Whether two edges meet anywhere but at the corner that neighbours share.
bool edgesTouch(const Edge& e, const Edge& f) {
    if (follows(e, f)) return foldsBack(e, f);
    if (follows(f, e)) return foldsBack(f, e);
    return ClosedSegmentsMeet(e.a, e.b, f.a, f.b, turn);
}

ContourDefect defect(uint16_t kind, size_t contour, size_t other) {
    ContourDefect d;
    d.kind = kind;
    d.contour = contour;
    d.other = other;
    return d;
}

ContourDefect gridDefect(const std::vector<GridLoop>& loops) {
    // A contour without points is no contour at all: it neither fills nor meets anything.
    for (size_t l = 0; l < loops.size(); ++l) {
        const GridLoop& loop = loops[l];
        if (loop.empty()) continue;
        for (size_t j = 0; j < loop.size() && loop.size() > 1; ++j) {
            if (equals(loop[j], loop[(j + 1) % loop.size()])) {
                return defect(DEFECT_REPEATED_POINT, l, l);
            }
        }
        if (loop.size() < 3) return defect(DEFECT_ZERO_AREA, l, l);
    }
    ContourDefect found;
    sweepEdges(loops, [&](const Edge& e, const Edge& f) {
        if (!edgesTouch(e, f)) return false;
        const size_t first = std::min(e.loop, f.loop);
        const size_t second = std::max(e.loop, f.loop);
        found = defect(first == second ? DEFECT_SELF_CONTACT : DEFECT_CONTACT, first, second);
        return true;
    });
    if (found.kind != DEFECT_NONE) return found;
    for (size_t l = 0; l < loops.size(); ++l) {
        if (!loops[l].empty() && twiceArea(loops[l]) == 0) return defect(DEFECT_ZERO_AREA, l, l);
    }
    // The loops meet nowhere, so each one's first point tells on which side of every other the
    // whole loop lies.
    for (size_t l = 0; l < loops.size(); ++l) {
        if (loops[l].empty()) continue;
        size_t depth = 0;
        for (size_t k = 0; k < loops.size(); ++k) {
            if (k != l && !loops[k].empty() && inside(loops[l][0], loops[k])) ++depth;
        }
        const bool clockwise = twiceArea(loops[l]) < 0;
        if (clockwise != (depth % 2 == 0)) return defect(DEFECT_WINDING, l, l);
    }
    return found;
}

bool toGridLoops(const std::vector<POLYGON>& contours, std::vector<GridLoop>& loops,
                 double scale = kGridScale) {
    loops.assign(contours.size(), GridLoop());
    for (size_t c = 0; c < contours.size(); ++c) {
        for (const VECTOR& p : contours[c].vertices) {
            GridPoint g;
            if (!toGridPoint(p, g, scale)) return false;
            loops[c].push_back(g);
        }
    }
    return true;
}

// Drops repeated points and spikes (a point where the loop runs straight back) until none is
// left.
void tidy(GridLoop& loop) {
    bool changed = true;
    while (changed && loop.size() >= 3) {
        changed = false;
        GridLoop kept;
        kept.reserve(loop.size());
        for (const GridPoint& p : loop) {
            if (!kept.empty() && equals(kept.back(), p)) {
                changed = true;
                continue;
            }
            kept.push_back(p);
        }
        while (kept.size() >= 2 && equals(kept.back(), kept.front())) {
            kept.pop_back();
            changed = true;
        }
        loop.swap(kept);
        const size_t n = loop.size();
        if (n < 3) break;
        for (size_t j = 0; j < n; ++j) {
            const GridPoint& a = loop[(j + n - 1) % n];
            const GridPoint& b = loop[j];
            const GridPoint& c = loop[(j + 1) % n];
            if (turn(a, b, c) == 0 && dot(b, a, c) > 0) {
                loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(j));
                changed = true;
                break;
            }
        }
    }
}

// Keeps the loops that enclose area, tidied.
void keepAreas(std::vector<GridLoop>& loops) {
    std::vector<GridLoop> kept;
    for (GridLoop& loop : loops) {
        tidy(loop);
        if (loop.size() >= 3 && twiceArea(loop) != 0) kept.push_back(std::move(loop));
    }
    loops.swap(kept);
}

// Every point of every loop as a node of one boundary: node base[l] + j is point j of loop l, and
// `succ` leads from each node to the next one along its loop.
class BoundaryNodes {
public:
    explicit BoundaryNodes(const std::vector<GridLoop>& loops) : base(loops.size() + 1, 0) {
        for (size_t l = 0; l < loops.size(); ++l) base[l + 1] = base[l] + loops[l].size();
        total = base.back();
        point.resize(total);
        succ.resize(total);
        for (size_t l = 0; l < loops.size(); ++l) {
            const size_t n = loops[l].size();
            for (size_t j = 0; j < n; ++j) {
                point[base[l] + j] = loops[l][j];
                succ[base[l] + j] = base[l] + (j + 1) % n;
            }
        }
    }

    std::vector<size_t> base;
    size_t total = 0;
    std::vector<GridPoint> point;
    std::vector<size_t> succ;
};

// The loops that `succ` links the nodes not `dead` into, each begun at its lowest node, with the
// points `points` of the nodes; false when a walk meets a dead node or closes anywhere but where
// it began.
bool relinkedLoops(const std::vector<GridPoint>& points, const std::vector<size_t>& succ,
                   const std::vector<bool>& dead, std::vector<GridLoop>& result) {
    const size_t total = points.size();
    std::vector<bool> seen(total, false);
    for (size_t start = 0; start < total; ++start) {
        if (seen[start] || dead[start]) continue;
        GridLoop loop;
        size_t i = start;
        while (!seen[i]) {
            if (dead[i]) return false;
            seen[i] = true;
            loop.push_back(points[i]);
            i = succ[i];
        }
        if (i != start) return false;
        result.push_back(std::move(loop));
    }
    return true;
}

// The edges of the boundary by their two ends (from x, from y, to x, to y), each with the nodes
// it starts from, in node order.
using EdgeKey = std::tuple<int64_t, int64_t, int64_t, int64_t>;
using EdgesByEnds = std::map<EdgeKey, std::vector<size_t>>;

EdgesByEnds edgesByEnds(const BoundaryNodes& nodes) {
    EdgesByEnds edgesFrom;
    for (size_t node = 0; node < nodes.total; ++node) {
        const GridPoint& a = nodes.point[node];
        const GridPoint& b = nodes.point[nodes.succ[node]];
        edgesFrom[EdgeKey{a.x, a.y, b.x, b.y}].push_back(node);
    }
    return edgesFrom;
}

// Cuts the boundary at every pair of edges u -> w and w -> u whose nodes no earlier pair of this
// round has moved: each end's arrival is linked past the seam to the other side's departure, and
// the seam's far nodes die. Answers whether it cut any.
bool cutSeamPairs(const EdgesByEnds& edgesFrom, std::vector<size_t>& succ,
                  std::vector<bool>& dead) {
    std::vector<bool> touched(succ.size(), false);
    bool any = false;
    for (const auto& entry : edgesFrom) {
        const EdgeKey& k = entry.first;
        const auto back = edgesFrom.find(
            EdgeKey{std::get<2>(k), std::get<3>(k), std::get<0>(k), std::get<1>(k)});
        if (back == edgesFrom.end()) continue;
        const size_t pairs = std::min(entry.second.size(), back->second.size());
        for (size_t i = 0; i < pairs; ++i) {
            // Edge u -> w (from node uA to node wA) and edge w -> u (from wB to uB).
            const size_t uA = entry.second[i];
            const size_t wB = back->second[i];
            const size_t wA = succ[uA];
            const size_t uB = succ[wB];
            // A node that an earlier pair of this round has moved waits for the next round.
            if (touched[uA] || touched[wA] || touched[wB] || touched[uB]) continue;
            touched[uA] = touched[wA] = touched[wB] = touched[uB] = true;
            succ[uA] = succ[uB];
            succ[wB] = succ[wA];
            dead[uB] = dead[wA] = true;
            any = true;
        }
    }
    return any;
}

// Removes every pair of edges that run between the same two points in opposite directions: a
// seam of no width, with the region filled on both sides of it. The boundary is
// joined anew around each removed pair, which splits or merges its loops. False when seams
// keep appearing.
bool cancelSeams(std::vector<GridLoop>& loops) {
    for (int round = 0; round < 64; ++round) {
        BoundaryNodes nodes(loops);
        std::vector<bool> dead(nodes.total, false);
        if (!cutSeamPairs(edgesByEnds(nodes), nodes.succ, dead)) return true;
        std::vector<GridLoop> result;
        if (!relinkedLoops(nodes.point, nodes.succ, dead, result)) return false;
        loops.swap(result);
        keepAreas(loops);
    }
    return false;
}

// Puts every loop point that lies inside another edge into that edge as well, so that boundaries
// that touch do so at shared points. False when two edges cross or overlap.
bool splitTouchedEdges(std::vector<GridLoop>& loops) {
    // (loop, edge index, point) of every insertion.
    std::vector<std::tuple<size_t, size_t, GridPoint>> inserts;
    bool crossing = sweepEdges(loops, [&](const Edge& e, const Edge& f) {
        if (follows(e, f) || follows(f, e)) {
            const bool fold = follows(e, f) ? foldsBack(e, f) : foldsBack(f, e);
            return fold;
        }
        if (!ClosedSegmentsMeet(e.a, e.b, f.a, f.b, turn)) return false;
        bool touch = false;
        for (const GridPoint& p : {f.a, f.b}) {
            if (strictlyOn(e.a, e.b, p)) {
                inserts.emplace_back(e.loop, e.index, p);
                touch = true;
            }
        }
        for (const GridPoint& p : {e.a, e.b}) {
            if (strictlyOn(f.a, f.b, p)) {
                inserts.emplace_back(f.loop, f.index, p);
                touch = true;
            }
        }
        const bool shareEnd = equals(e.a, f.a) || equals(e.a, f.b) || equals(e.b, f.a) ||
                              equals(e.b, f.b);
        return !touch && !shareEnd;
    });
    if (crossing) return false;
    if (inserts.empty()) return true;
    std::sort(inserts.begin(), inserts.end(), [](const auto& s, const auto& t) {
        return std::make_tuple(std::get<0>(s), std::get<1>(s), std::get<2>(s).x, std::get<2>(s).y) <
               std::make_tuple(std::get<0>(t), std::get<1>(t), std::get<2>(t).x, std::get<2>(t).y);
    });
    std::vector<GridLoop> result(loops.size());
    size_t next = 0;
    for (size_t l = 0; l < loops.size(); ++l) {
        const GridLoop& loop = loops[l];
        for (size_t j = 0; j < loop.size(); ++j) {
            result[l].push_back(loop[j]);
            std::vector<GridPoint> onEdge;
            while (next < inserts.size() && std::get<0>(inserts[next]) == l &&
                   std::get<1>(inserts[next]) == j) {
                onEdge.push_back(std::get<2>(inserts[next]));
                ++next;
            }
            const GridPoint& a = loop[j];
            std::sort(onEdge.begin(), onEdge.end(), [&](const GridPoint& p, const GridPoint& q) {
                return dot(a, p, p) < dot(a, q, q);
            });
            for (const GridPoint& p : onEdge) {
                if (!equals(result[l].back(), p)) result[l].push_back(p);
            }
        }
    }
    loops.swap(result);
    return true;
}

// Where a ray from a pinch point goes, for sorting rays counter-clockwise from +x.
bool rayBefore(const GridPoint& u, const GridPoint& v) {
    const int hu = (u.y > 0 || (u.y == 0 && u.x > 0)) ? 0 : 1;
    const int hv = (v.y > 0 || (v.y == 0 && v.x > 0)) ? 0 : 1;
    if (hu != hv) return hu < hv;
    return Wide(u.x) * Wide(v.y) - Wide(u.y) * Wide(v.x) > 0;
}

// A ray from a pinch point v: towards a pass's previous point (an arrival) or its next point (a
// departure), with the node of that pass.
struct Ray {
    GridPoint d;
    bool arrival;
    size_t node;
};

// The rays of every pass `at` through the pinch point v, sorted counter-clockwise from +x.
std::vector<Ray> pinchRays(const std::vector<GridLoop>& loops, const BoundaryNodes& nodes,
                           const std::vector<std::pair<size_t, size_t>>& at, const GridPoint& v) {
    std::vector<Ray> rays;
    for (const auto& pass : at) {
        const GridLoop& loop = loops[pass.first];
        const size_t n = loop.size();
        const GridPoint& prev = loop[(pass.second + n - 1) % n];
        const GridPoint& next = loop[(pass.second + 1) % n];
        const size_t node = nodes.base[pass.first] + pass.second;
        rays.push_back({GridPoint{prev.x - v.x, prev.y - v.y}, true, node});
        rays.push_back({GridPoint{next.x - v.x, next.y - v.y}, false, node});
    }
    std::sort(rays.begin(), rays.end(),
              [](const Ray& r, const Ray& s) { return rayBefore(r.d, s.d); });
    return rays;
}

// The copy of the pinch point v for the filled sector counter-clockwise from the arrival a to the
// departure b: v moved along the sector's bisector by a millionth of an em, or by a quarter of
// the shorter ray where that is less. False when it cannot move.
bool pointInSector(const Ray& a, const Ray& b, const GridPoint& v, GridPoint& p) {
    const double ax = double(a.d.x), ay = double(a.d.y);
    const double bx = double(b.d.x), by = double(b.d.y);
    const double la = std::sqrt(ax * ax + ay * ay);
    const double lb = std::sqrt(bx * bx + by * by);
    const double ux = ax / la, uy = ay / la, wx = bx / lb, wy = by / lb;
    // The turn from a to b decides the bisector: between them for a sector under a half turn
    // (cross > 0), opposite for one over it (cross < 0), and a quarter turn from a for a
    // straight one (cross 0: the rays run apart, since rays that run together were refused).
    const Wide cross = Wide(a.d.x) * Wide(b.d.y) - Wide(a.d.y) * Wide(b.d.x);
    assert(cross != 0 || Wide(a.d.x) * Wide(b.d.x) + Wide(a.d.y) * Wide(b.d.y) <= 0);
    double dx = ux + wx, dy = uy + wy;
    if (cross < 0) {
        dx = -dx;
        dy = -dy;
    } else if (cross == 0) {
        dx = -uy;
        dy = ux;
    }
    const double dl = std::sqrt(dx * dx + dy * dy);
    if (!(dl > 0)) return false;
    const double shift = std::min(kPinchShift, std::min(la, lb) / 4);
    p = GridPoint{v.x + static_cast<int64_t>(std::nearbyint(dx / dl * shift)),
                  v.y + static_cast<int64_t>(std::nearbyint(dy / dl * shift))};
    return !equals(p, v);
}

// Pairs the sorted rays of one pinch point anew, each arrival with the departure that follows it
// counter-clockwise: the arrival's node then carries its own moved copy of the point and goes on
// where the departure's node went (`nextOf`, the links before any pinch was separated). False
// when two rays run together or two arrivals follow one another.
bool separateAt(const std::vector<Ray>& rays, const GridPoint& v,
                const std::vector<size_t>& nextOf, std::vector<GridPoint>& moved,
                std::vector<size_t>& succ) {
    const size_t m = rays.size();
    for (size_t r = 0; r < m; ++r) {
        const Ray& a = rays[r];
        const Ray& b = rays[(r + 1) % m];
        if (!rayBefore(a.d, b.d) && m > 1 && !rayBefore(b.d, a.d)) return false;
        if (!a.arrival) continue;
        // The filled side of a boundary lies to its right: counter-clockwise from the ray
        // back along the arrival to the next ray, which must be a departure.
        if (b.arrival) return false;
        GridPoint p;
        if (!pointInSector(a, b, v, p)) return false;
        moved[a.node] = p;
        succ[a.node] = nextOf[b.node];
    }
    return true;
}

// Separates the loops at every point through which the boundary passes more than once. The
// boundary passes there are paired anew, each arrival with the departure that bounds the same
// filled sector, and each pair gets its own copy of the point, moved a little into that sector.
// False when the passes do not alternate as a region's boundary does.
bool separatePinches(std::vector<GridLoop>& loops) {
    std::map<std::pair<int64_t, int64_t>, std::vector<std::pair<size_t, size_t>>> passes;
    for (size_t l = 0; l < loops.size(); ++l) {
        for (size_t j = 0; j < loops[l].size(); ++j) {
            passes[{loops[l][j].x, loops[l][j].y}].emplace_back(l, j);
        }
    }
    BoundaryNodes nodes(loops);
    const std::vector<size_t> nextOf = nodes.succ;
    std::vector<GridPoint> moved = nodes.point;
    bool any = false;
    for (const auto& entry : passes) {
        const std::vector<std::pair<size_t, size_t>>& at = entry.second;
        if (at.size() < 2) continue;
        any = true;
        const GridPoint v = loops[at[0].first][at[0].second];
        if (!separateAt(pinchRays(loops, nodes, at, v), v, nextOf, moved, nodes.succ)) {
            return false;
        }
    }
    if (!any) return true;
    std::vector<GridLoop> result;
    if (!relinkedLoops(moved, nodes.succ, std::vector<bool>(nodes.total, false), result)) {
        return false;
    }
    loops.swap(result);
    return true;
}

// The union of the paths under the rule, strictly simple as far as Clipper can make it, with
// every point kept; false when Clipper fails.
bool unite(const ClipperLib::Paths& paths, ClipperLib::PolyFillType rule, ClipperLib::Paths& out,
           bool keepCollinear = true) {
    out.clear();
    try {
        ClipperLib::Clipper clipper;
        clipper.StrictlySimple(true);
        clipper.PreserveCollinear(keepCollinear);
        // Nothing with area: the region is empty.
        if (!clipper.AddPaths(paths, ClipperLib::ptSubject, true)) return true;
        return clipper.Execute(ClipperLib::ctUnion, out, rule, rule);
    } catch (const ClipperLib::clipperException&) {
        out.clear();
        return false;
    }
}

// Clipper's outer boundaries run counter-clockwise; ours run clockwise.
std::vector<GridLoop> regionLoops(const ClipperLib::Paths& paths) {
    std::vector<GridLoop> loops;
    for (const ClipperLib::Path& path : paths) {
        GridLoop loop;
        for (auto p = path.rbegin(); p != path.rend(); ++p) loop.push_back(GridPoint{p->X, p->Y});
        loops.push_back(std::move(loop));
    }
    return loops;
}

// Makes united loops the loops of a clean region: tidied, split where they touch, separated at
// pinch points. False when they cannot be.
bool settle(std::vector<GridLoop>& loops) {
    keepAreas(loops);
    if (!cancelSeams(loops)) return false;
    if (!splitTouchedEdges(loops)) return false;
    if (!separatePinches(loops)) return false;
    keepAreas(loops);
    return gridDefect(loops).kind == DEFECT_NONE;
}

}  // namespace

ContourDefect FindContourDefect(const std::vector<POLYGON>& contours) {
    std::vector<GridLoop> loops;
    if (!toGridLoops(contours, loops)) return defect(DEFECT_OUT_OF_RANGE, 0, 0);
    return gridDefect(loops);
}

const char* DefectName(uint16_t kind) {
    switch (kind) {
        case DEFECT_NONE: return "clean";
        case DEFECT_OUT_OF_RANGE: return "point out of range";
        case DEFECT_REPEATED_POINT: return "repeated point";
        case DEFECT_ZERO_AREA: return "zero-area contour";
        case DEFECT_SELF_CONTACT: return "contour crosses or touches itself";
        case DEFECT_CONTACT: return "contours cross or touch";
        case DEFECT_WINDING: return "winding disagrees with nesting";
        default: return "unknown";
    }
}

namespace {

// The region of the contours on a grid of `scale` units per em; false when it cannot be built
// there.
bool fillOnGrid(const std::vector<POLYGON>& contours, uint16_t fillRule, double scale,
                std::vector<POLYGON>& region) {
    region.clear();
    std::vector<GridLoop> input;
    if (!toGridLoops(contours, input, scale)) return false;
    double z = 0;
    // Grid point -> the first contour point on it, to give region points their exact coordinates.
    std::map<std::pair<int64_t, int64_t>, VECTOR> exact;
    bool first = true;
    for (size_t c = 0; c < contours.size(); ++c) {
        for (size_t j = 0; j < contours[c].vertices.size(); ++j) {
            const VECTOR& p = contours[c].vertices[j];
            if (first) z = p.z;
            first = false;
            exact.emplace(std::make_pair(input[c][j].x, input[c][j].y), p);
        }
    }

    ClipperLib::Paths paths;
    for (const GridLoop& loop : input) {
        if (loop.size() < 3) continue;
        ClipperLib::Path path;
        for (const GridPoint& p : loop) path.emplace_back(p.x, p.y);
        paths.push_back(std::move(path));
    }
    const ClipperLib::PolyFillType rule =
        fillRule == EVENODD ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
    ClipperLib::Paths filled;
    if (!unite(paths, rule, filled)) return false;
    std::vector<GridLoop> loops = regionLoops(filled);
    if (!settle(loops)) {
        // Clipper rounds the points where edges cross to the grid, which can leave a crossing or
        // an overlap a grid step wide. Its own result, rid of points within about a grid step of
        // the line through their neighbours, united once more, settles most of those.
        ClipperLib::CleanPolygons(filled, kCleanDistance);
        ClipperLib::Paths again;
        if (!unite(filled, ClipperLib::pftNonZero, again, false)) return false;
        loops = regionLoops(again);
        if (!settle(loops)) return false;
    }

    region.resize(loops.size());
    for (size_t l = 0; l < loops.size(); ++l) {
        std::vector<VECTOR> points;
        points.reserve(loops[l].size());
        for (const GridPoint& g : loops[l]) {
            const auto found = exact.find({g.x, g.y});
            if (found != exact.end()) {
                points.push_back(VECTOR(found->second.x, found->second.y, z));
            } else {
                points.push_back(VECTOR(double(g.x) / scale, double(g.y) / scale, z));
            }
        }
        region[l] = POLYGON(std::move(points));
    }
    return true;
}

}  // namespace

bool FillContours(const std::vector<POLYGON>& contours, uint16_t fillRule,
                  std::vector<POLYGON>& region) {
    // Where the rounding of crossings leaves the region unsound on the fine grid, coarser grids
    // round differently; their points are then all rounded, by a few billionths of an em at most.
    for (double coarsening : {1.0, 8.0, 64.0}) {
        if (fillOnGrid(contours, fillRule, kGridScale / coarsening, region)) return true;
    }
    region.clear();
    return false;
}

bool SurfaceIsClosed(const std::vector<const TRIANGLELIST*>& lists) {
    using Point = std::tuple<double, double, double>;
    std::vector<std::pair<Point, Point>> edges;
    const auto use = [&](const VECTOR& a, const VECTOR& b) {
        const Point p{a.x, a.y, a.z};
        const Point q{b.x, b.y, b.z};
        if (p == q) return;
        edges.emplace_back(std::min(p, q), std::max(p, q));
    };
    for (const TRIANGLELIST* list : lists) {
        for (const TRIANGLENODE* node = list->first.get(); node; node = node->next.get()) {
            const TRIANGLE& t = *node->triangle;
            use(t.vertex1, t.vertex2);
            use(t.vertex2, t.vertex3);
            use(t.vertex3, t.vertex1);
        }
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j] == edges[i]) ++j;
        if (j - i != 2) return false;
        i = j;
    }
    return true;
}
