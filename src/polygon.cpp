#include "polygon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <queue>

#include "plane_predicates.h"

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

namespace {

// Whether point p of the polygon lies inside the candidate ear a, b, c (corner indices inside
// the polygon): not one of the corners, within all three edges taken against the winding, and
// not a second copy of a corner (a bridge point), which never blocks an ear.
bool blocksEar(const POLYGON& polygon, long a, long b, long c, long p) {
    if (p == a || p == b || p == c) return false;
    if (p < 0 || p >= polygon.numpoints()) return false;  // names no point of this polygon
    const int16_t orientation = polygon.orientation;
    if (polygon.findDeterminant(b, a, p) == orientation ||
        polygon.findDeterminant(a, c, p) == orientation ||
        polygon.findDeterminant(c, b, p) == orientation)
        return false;
    const VECTOR& q = polygon.vertices[p];
    return !SamePlanePosition(q, polygon.vertices[a]) && !SamePlanePosition(q, polygon.vertices[b]) &&
           !SamePlanePosition(q, polygon.vertices[c]);
}

}  // namespace

int16_t POLYGON::noneInside(long a, long b, long c, long count, const long* list) const {
    const long n = numpoints();
    if (a < 0 || a >= n || b < 0 || b >= n || c < 0 || c >= n) return 0;
    if (list == nullptr) return 1;
    for (long i = 0; i < count; ++i) {
        if (blocksEar(*this, a, b, c, list[i])) return 0;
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
//
// The ear taken is always the earliest remaining point, in contour order, whose corner turns with
// the winding and whose triangle holds no other remaining point. Finding it by scanning every
// point against every candidate costs the cube of the point count; the clipper below finds the
// same ear with far less work:
// - a point found not to be an ear stays one until one of its neighbours is cut off or the point
//   that blocked it is, so only those points are looked at again;
// - the points that could block a candidate lie in its triangle grown by a margin that covers the
//   rounding of the turn tests, and a grid of cells hands over only the points near it.

namespace {

const VECTOR kFaceNormal(0, 0, 1);

// Appends the face triangle (p1, p2, p3); 0 when it cannot be allocated.
int AddFaceTriangle(TRIANGLELIST& list, const VECTOR& p1, const VECTOR& p2, const VECTOR& p3) {
    std::unique_ptr<TRIANGLE> triangle(
        new (std::nothrow) TRIANGLE(p1, p2, p3, kFaceNormal, kFaceNormal, kFaceNormal));
    if (!triangle) return 0;
    return list.Add(std::move(triangle));
}

// An axis-aligned box in the plane.
struct PlaneBox {
    double xMin, yMin, xMax, yMax;
};

// The x extent of the part of triangle `corner` between the heights low and high: it is reached
// at a corner inside the strip or where an edge crosses one of its borders. False when the
// triangle misses the strip.
bool spanInStrip(const VECTOR (&corner)[3], double low, double high, double& xLow,
                 double& xHigh) {
    bool found = false;
    auto include = [&](double x) {
        xLow = found ? std::min(xLow, x) : x;
        xHigh = found ? std::max(xHigh, x) : x;
        found = true;
    };
    for (int e = 0; e < 3; ++e) {
        const VECTOR& p = corner[e];
        const VECTOR& q = corner[e == 2 ? 0 : e + 1];
        if (p.y >= low && p.y <= high) include(p.x);
        for (double level : {low, high}) {
            if ((p.y < level && q.y > level) || (p.y > level && q.y < level))
                include(p.x + (level - p.y) * (q.x - p.x) / (q.y - p.y));
        }
    }
    return found;
}

// The points of a polygon sorted into a uniform grid of cells over their bounding box, about one
// point a cell. Cells are found by the same monotone mapping for points and for query boxes, so a
// point inside a box always lies in one of the cells the box covers.
class PointGrid {
public:
    explicit PointGrid(const std::vector<VECTOR>& points) {
        const size_t n = points.size();
        box = {points[0].x, points[0].y, points[0].x, points[0].y};
        for (const VECTOR& p : points) {
            box.xMin = std::min(box.xMin, p.x);
            box.yMin = std::min(box.yMin, p.y);
            box.xMax = std::max(box.xMax, p.x);
            box.yMax = std::max(box.yMax, p.y);
        }
        side = static_cast<long>(std::sqrt(static_cast<double>(n))) + 1;
        const double width = box.xMax - box.xMin;
        const double height = box.yMax - box.yMin;
        xScale = width > 0 ? static_cast<double>(side) / width : 0;
        yScale = height > 0 ? static_cast<double>(side) / height : 0;

        // Counting sort of the point indices by cell.
        start.assign(static_cast<size_t>(side * side) + 1, 0);
        std::vector<long> cellOf(n);
        for (size_t i = 0; i < n; ++i) {
            cellOf[i] = column(points[i].x) + side * row(points[i].y);
            ++start[static_cast<size_t>(cellOf[i]) + 1];
        }
        for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
        members.resize(n);
        slot.resize(n);
        end.assign(start.begin(), start.end() - 1);
        for (size_t i = 0; i < n; ++i) {
            const long k = end[static_cast<size_t>(cellOf[i])]++;
            members[static_cast<size_t>(k)] = static_cast<long>(i);
            slot[i] = k;
        }
        home = std::move(cellOf);
    }

    // Takes point i out of its cell: the cell's last member moves into its slot.
    void remove(long i) {
        const size_t cellIndex = static_cast<size_t>(home[static_cast<size_t>(i)]);
        const long k = slot[static_cast<size_t>(i)];
        const long lastSlot = --end[cellIndex];
        const long moved = members[static_cast<size_t>(lastSlot)];
        members[static_cast<size_t>(k)] = moved;
        slot[static_cast<size_t>(moved)] = k;
        members[static_cast<size_t>(lastSlot)] = i;
        slot[static_cast<size_t>(i)] = lastSlot;
    }

    long column(double x) const { return cell(x - box.xMin, xScale); }
    long row(double y) const { return cell(y - box.yMin, yScale); }

    // Calls visit(point index) for the points of every cell that the box reaches.
    template <class Visit>
    void forEachNear(double xLow, double xHigh, double yLow, double yHigh, Visit visit) const {
        const long c0 = column(xLow), c1 = column(xHigh);
        for (long r = row(yLow), r1 = row(yHigh); r <= r1; ++r) {
            for (long c = c0; c <= c1; ++c) {
                const size_t cellIndex = static_cast<size_t>(c + side * r);
                for (long k = start[cellIndex]; k < end[cellIndex]; ++k)
                    visit(members[static_cast<size_t>(k)]);
            }
        }
    }

    // Calls visit(point index) for the points of every cell that the triangle grown by `grow`
    // in every direction reaches, until visit answers true; answers whether it did. Row by row,
    // only the cells under the triangle's own span in that row are visited.
    template <class Visit>
    bool anyNear(const VECTOR (&corner)[3], double grow, Visit visit) const {
        const double yLow = std::min(corner[0].y, std::min(corner[1].y, corner[2].y)) - grow;
        const double yHigh = std::max(corner[0].y, std::max(corner[1].y, corner[2].y)) + grow;
        const long r0 = row(yLow), r1 = row(yHigh);
        const double xLeft = std::min(corner[0].x, std::min(corner[1].x, corner[2].x)) - grow;
        const double xRight = std::max(corner[0].x, std::max(corner[1].x, corner[2].x)) + grow;
        const long columns0 = column(xLeft), columns1 = column(xRight);
        const double infinity = std::numeric_limits<double>::infinity();
        for (long r = r0; r <= r1; ++r) {
            // The heights this row's cells take, a little wider against the rounding of the
            // mapping; the outer rows take everything beyond the box.
            double stripLow = -infinity, stripHigh = infinity;
            if (yScale > 0) {
                if (r > 0) stripLow = box.yMin + (static_cast<double>(r) - 0.01) / yScale;
                if (r < side - 1) stripHigh = box.yMin + (static_cast<double>(r) + 1.01) / yScale;
            }
            long c0 = columns0, c1 = columns1;
            // A narrow triangle is not worth cutting down row by row.
            if (c1 - c0 > 2) {
                double xLow = 0, xHigh = 0;
                // Twice `grow`: once for the blockers' reach, once more against the rounding of
                // the strip's own borders on rows only a little taller than that.
                if (!spanInStrip(corner, std::max(stripLow, yLow) - 2 * grow,
                                 std::min(stripHigh, yHigh) + 2 * grow, xLow, xHigh))
                    continue;
                c0 = column(xLow - grow);
                c1 = column(xHigh + grow);
            }
            for (long c = c0; c <= c1; ++c) {
                const size_t cellIndex = static_cast<size_t>(c + side * r);
                for (long k = start[cellIndex]; k < end[cellIndex]; ++k)
                    if (visit(members[static_cast<size_t>(k)])) return true;
            }
        }
        return false;
    }

    PlaneBox box;

private:
    long cell(double offset, double scale) const {
        const double position = offset * scale;
        if (!(position > 0)) return 0;
        if (position >= static_cast<double>(side)) return side - 1;
        return static_cast<long>(position);
    }

    long side = 1;
    double xScale = 0, yScale = 0;
    std::vector<long> start;    // first member of each cell
    std::vector<long> end;      // one past the last member of each cell still in the grid
    std::vector<long> members;  // point indices, cell by cell
    std::vector<long> slot;     // where each point stands in members
    std::vector<long> home;     // the cell of each point
};

// The distance of two points in the plane.
double planeDistance(const VECTOR& p, const VECTOR& q) {
    const double dx = q.x - p.x, dy = q.y - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

// How far beyond the candidate ear a, b, c the points that can block it may lie, or false when
// that cannot be bounded (a triangle too thin or degenerate to trust its shape) and every point
// has to be tried.
//
// A point blocks only if none of the three turn tests puts it outside; each test computes a
// determinant whose rounding error is below 3.4e-16 times the sum of its two products, which is
// at most 1.5 times the edge length times the polygon's extent. A blocker therefore lies within
// `margin` of every edge line on the inner side, that is, in the triangle grown by `margin`
// along its corner bisectors. A corner of angle t moves by margin / sin(t / 2), at most
// 2 margin / sin t, and sin t is twice the area over the product of the two edges at the corner;
// every point of the grown triangle lies within the largest of these moves of the triangle.
bool blockerReach(const VECTOR& a, const VECTOR& b, const VECTOR& c, double margin,
                  double& grow) {
    const double ab = planeDistance(a, b);
    const double bc = planeDistance(b, c);
    const double ca = planeDistance(c, a);
    const double twiceArea = std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    const double longestPair = std::max(ab * ca, std::max(ab * bc, bc * ca));
    // The area's rounding error is below 7e-16 times longestPair, so above this limit the
    // computed sines are within 0.1 percent; the factor 2.2 instead of 2 covers that.
    if (!(twiceArea > 1e-12 * longestPair)) return false;
    grow = 2.2 * margin * longestPair / twiceArea + 2 * margin;
    return std::isfinite(grow);
}

// The working list of an ear clipping: the remaining points as a cyclic list in contour order,
// what is known about each of them, and the points still to be examined, earliest first.
class EarClipper {
public:
    explicit EarClipper(const POLYGON& polygon)
        : shape(polygon), grid(polygon.vertices), count(polygon.numpoints()) {
        const size_t n = static_cast<size_t>(count);
        state.resize(n);
        for (size_t i = 0; i < n; ++i) {
            state[i].previous = i == 0 ? count - 1 : static_cast<long>(i) - 1;
            state[i].next = i + 1 == n ? 0 : static_cast<long>(i) + 1;
        }

        double extent = std::max(grid.box.xMax - grid.box.xMin, grid.box.yMax - grid.box.yMin);
        double magnitude = 0;
        bool finite = true;
        for (const VECTOR& p : polygon.vertices) {
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
            magnitude = std::max(magnitude, std::max(std::fabs(p.x), std::fabs(p.y)));
        }
        // Generous against the error bound, and large enough to cover the rounding of the
        // region's own bounds.
        margin = 1e-13 * (extent + magnitude);
        useGrid = finite && margin > 0 && std::isfinite(margin);
    }

    long remaining() const { return count; }

    // The earliest ear; false when no remaining point is one.
    bool findEar(long& ear) {
        for (;;) {
            while (!again.empty() && !isPending(again.top())) again.pop();
            long t = 0;
            if (!again.empty() && again.top() < fresh) {
                t = again.top();
                again.pop();
            } else if (fresh < static_cast<long>(state.size())) {
                t = fresh++;
            } else {
                return false;
            }
            const long blocker = examine(t);
            if (blocker == EAR) {
                ear = t;
                return true;
            }
            at(t).known = 1;
            if (blocker >= 0) {
                blockedLinks.push_back({t, at(blocker).blockedHead});
                at(blocker).blockedHead = static_cast<long>(blockedLinks.size()) - 1;
            }
        }
    }

    long before(long t) const { return at(t).previous; }
    long after(long t) const { return at(t).next; }
    long first() const { return head; }

    // Removes the ear's tip; its neighbours and the points it blocked are examined again.
    void cut(long t) {
        const long p = before(t), q = after(t);
        at(p).next = q;
        at(q).previous = p;
        at(t).removed = 1;
        grid.remove(t);
        if (head == t) head = q;
        --count;
        reconsider(p);
        reconsider(q);
        for (long link = at(t).blockedHead; link >= 0;
             link = blockedLinks[static_cast<size_t>(link)].next)
            reconsider(blockedLinks[static_cast<size_t>(link)].point);
        at(t).blockedHead = -1;
    }

private:
    static constexpr long EAR = -2;
    static constexpr long TURNS_AGAINST = -1;

    // One point of the working list.
    struct PointState {
        long previous = 0, next = 0;  // neighbours among the remaining points
        long blockedHead = -1;        // first link in blockedLinks of the points this one blocks
        char removed = 0;
        char known = 0;  // known not to be an ear while its neighbours and its blocker stay
    };
    struct BlockedLink {
        long point;
        long next;
    };

    PointState& at(long t) { return state[static_cast<size_t>(t)]; }
    const PointState& at(long t) const { return state[static_cast<size_t>(t)]; }

    bool isPending(long t) const { return !at(t).removed && !at(t).known; }

    // With two corners in the same place, the turn test of the edge between them makes no turn,
    // which for a clockwise polygon puts every point outside: such an ear is never blocked.
    bool hasRepeatedCorner(long a, long b, long c) const {
        const VECTOR& pa = shape.vertices[static_cast<size_t>(a)];
        const VECTOR& pb = shape.vertices[static_cast<size_t>(b)];
        const VECTOR& pc = shape.vertices[static_cast<size_t>(c)];
        return SamePoint(pa, pb) || SamePoint(pa, pc) || SamePoint(pb, pc);
    }

    // Points from `fresh` on have never been examined and are taken in order; a point examined
    // before goes back into the queue when what it was known by changes.
    void reconsider(long t) {
        if (!at(t).known) return;
        at(t).known = 0;
        again.push(t);
    }

    // EAR, TURNS_AGAINST, or the index of a remaining point inside the candidate's triangle.
    long examine(long t) const {
        const long a = before(t), c = after(t);
        if (shape.findDeterminant(a, t, c) != shape.orientation) return TURNS_AGAINST;
        if (shape.orientation == 0 && hasRepeatedCorner(a, t, c)) return EAR;
        long blocker = EAR;
        auto blocks = [&](long p) {
            if (!blocksEar(shape, a, t, c, p)) return false;
            blocker = p;
            return true;
        };
        const VECTOR corner[3] = {shape.vertices[static_cast<size_t>(a)],
                                  shape.vertices[static_cast<size_t>(t)],
                                  shape.vertices[static_cast<size_t>(c)]};
        double grow = 0;
        if (useGrid && blockerReach(corner[0], corner[1], corner[2], margin, grow)) {
            grid.anyNear(corner, grow, blocks);
            return blocker;
        }
        long p = head;
        for (long i = 0; i < count; ++i, p = after(p))
            if (blocks(p)) break;
        return blocker;
    }

    const POLYGON& shape;
    PointGrid grid;
    long count;
    long head = 0;
    long fresh = 0;
    double margin = 0;
    bool useGrid = false;
    std::vector<PointState> state;
    std::vector<BlockedLink> blockedLinks;
    std::priority_queue<long, std::vector<long>, std::greater<long>> again;
};

uint16_t triangulate(const POLYGON& polygon, TRIANGLELIST& list, Progress* progress) {
    static const char spinner[] = "/-\\|";
    EarClipper clipper(polygon);
    const std::vector<VECTOR>& v = polygon.vertices;
    long spun = 0;
    while (clipper.remaining() > 3) {
        if (progress) progress->Spin(spinner[spun++ % 4]);
        long t = 0;
        if (!clipper.findEar(t)) return ERR_TRIANGULATE;
        if (!AddFaceTriangle(list, v[static_cast<size_t>(clipper.before(t))],
                             v[static_cast<size_t>(t)], v[static_cast<size_t>(clipper.after(t))]))
            return ERR_OUT_OF_MEMORY;
        clipper.cut(t);
        if (progress) progress->Spin('\b');
    }
    const long p0 = clipper.first(), p1 = clipper.after(p0), p2 = clipper.after(p1);
    if (!AddFaceTriangle(list, v[static_cast<size_t>(p0)], v[static_cast<size_t>(p1)],
                         v[static_cast<size_t>(p2)]))
        return ERR_OUT_OF_MEMORY;
    return ERR_NONE;
}

}  // namespace

// Each triangle keeps the polygon's winding: (previous, tip, next).
uint16_t POLYGON::Triangulate(TRIANGLELIST& list, Progress* progress) const {
    if (numpoints() < 3) return ERR_NONE;
    try {
        return triangulate(*this, list, progress);
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
}

// ---------------------------------------------------------------------------------------------
// Joining a hole to its outline

namespace {

// Unit vector from `from` towards `to`; false when the two points coincide and there is no
// direction.
bool DirectionTo(const VECTOR& from, const VECTOR& to, VECTOR& direction) {
    VECTOR edge = to - from;
    if (edge.Length() == 0) return false;
    direction = edge.Normalized();
    return true;
}

// Unit vectors from outline point i towards its predecessor (a) and its successor (b); false
// when a neighbour lies on the point itself.
bool CornerDirections(const std::vector<VECTOR>& outline, size_t i, VECTOR& a, VECTOR& b) {
    const size_t n = outline.size();
    const bool hasA = DirectionTo(outline[i], outline[i == 0 ? n - 1 : i - 1], a);
    const bool hasB = DirectionTo(outline[i], outline[i + 1 == n ? 0 : i + 1], b);
    return hasA && hasB;
}

// Of two outline points at exactly the same distance from the hole, the candidate i wins when
// the bridge vector v lies closer to its two edge directions than to those of the current best.
// Where either corner lacks a direction the two sums cannot be compared and the current best
// stays, as it does on equal sums.
bool WinsTie(const std::vector<VECTOR>& outline, size_t i, size_t best, const VECTOR& v) {
    VECTOR ai, bi, aBest, bBest;
    if (!CornerDirections(outline, i, ai, bi)) return false;
    if (!CornerDirections(outline, best, aBest, bBest)) return false;
    return (v - ai).Length() + (v - bi).Length() < (v - bBest).Length() + (v - aBest).Length();
}

// The closest pair of outline and hole points, visited pair by pair: the first strictly
// closest pair wins, and a later pair at exactly the same distance wins the tie rule.
class BridgeSearch {
public:
    BridgeSearch(const std::vector<VECTOR>& outlinePoints, const std::vector<VECTOR>& holePoints)
        : outline(outlinePoints), hole(holePoints) {}

    void visit(size_t i, size_t j) {
        const VECTOR bridge = hole[j] - outline[i];
        const double squared = bridge.x * bridge.x + bridge.y * bridge.y + bridge.z * bridge.z;
        if (squared > farther && farther > 1e-280) return;
        const double distance = std::sqrt(squared);  // bridge.Length()
        if (distance == best) {
            if (WinsTie(outline, i, bi, bridge)) take(i, j, distance);
        } else if (distance < best) {
            take(i, j, distance);
        }
    }

    // Whether the best distance so far bounds a search by place: finite, and with squares that
    // keep their precision.
    bool boundedBest() const { return best < 1e30 && farther > 1e-280; }

    // The hole points in a grid, built when first asked for.
    const PointGrid& holeGrid() {
        if (!grid) grid = std::make_unique<PointGrid>(hole);
        return *grid;
    }

    double best = 1e30;
    size_t bi = 0, bj = 0;

private:
    void take(size_t i, size_t j, double distance) {
        bi = i;
        bj = j;
        best = distance;
        farther = best * best * (1 + 1e-12);
    }

    const std::vector<VECTOR>& outline;
    const std::vector<VECTOR>& hole;
    // Pairs whose squared distance exceeds this are farther than the best for certain, rounding
    // of the square root included, and need no root. Near the bottom of the double range the
    // squares lose their precision, and every pair takes its root.
    double farther = 1e30 * 1e30 * (1 + 1e-12);
    std::unique_ptr<PointGrid> grid;
};

}  // namespace

// The bridge joins the closest pair of outline and hole points; the walk runs along the outline
// to the bridge, once around the hole from its bridge point, and back.
void POLYGON::Combine(const POLYGON& hole) {
    const size_t n = vertices.size();
    const size_t m = hole.vertices.size();
    if (n == 0 || m == 0) return;

    BridgeSearch search(vertices, hole.vertices);
    // The pairs of one outline point are taken in hole order. Past the first outline point only
    // the hole points that the grid finds within the best distance so far can matter: the best
    // only shrinks, so every other pair would be farther than the best when its turn came.
    std::vector<long> near;
    for (size_t i = 0; i < n; ++i) {
        // A hole of fewer than 64 points is scanned whole for every outline point: so short a scan
        // costs less than building the grid and asking it. Both ways find the same pair.
        if (i == 0 || m < 64 || !search.boundedBest()) {
            for (size_t j = 0; j < m; ++j) search.visit(i, j);
            continue;
        }
        near.clear();
        const VECTOR& o = vertices[i];
        // A little more than the best distance, and more than the rounding of the box's edges.
        const double reach =
            search.best * (1 + 1e-9) + 1e-13 * (std::fabs(o.x) + std::fabs(o.y) + 1e-300);
        search.holeGrid().forEachNear(o.x - reach, o.x + reach, o.y - reach, o.y + reach,
                                      [&](long j) { near.push_back(j); });
        std::sort(near.begin(), near.end());
        for (long j : near) search.visit(i, static_cast<size_t>(j));
    }
    const size_t bi = search.bi, bj = search.bj;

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
    // The floor of the half angle. The miter length d / sin(h) grows without bound as a corner
    // closes, so a corner sharper than 0.3 rad would throw its point far beyond the glyph; with
    // the floor it moves at most d / sin(0.15), about 6.69 d, and very sharp spikes come out
    // blunter instead.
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

// ---------------------------------------------------------------------------------------------
// Segments in the plane

namespace {

// Twice the signed area of the triangle a, b, c in x and y: positive when it turns left.
double turn(const VECTOR& a, const VECTOR& b, const VECTOR& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

}  // namespace

bool SegmentsMeet(const VECTOR& a, const VECTOR& b, const VECTOR& c, const VECTOR& d) {
    return ClosedSegmentsMeet(a, b, c, d, turn);
}
