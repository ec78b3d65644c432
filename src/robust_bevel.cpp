#include "robust_bevel.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

#include "grid_region.h"
#include "nesting.h"

namespace {

// Grid units per em: fine enough that rounding moves no outline point visibly, coarse enough that
// every product of the exact predicates fits in 128 bits.
constexpr double kGridScale = 1073741824.0;  // 2^30
// Miter joins of the offset reach at most this many face cuts from their corner.
constexpr double kMiterLimit = 2.0;
// Coordinates beyond this many grid units cannot come from a font; they are refused.
constexpr double kGridLimit = 4.0e15;


bool toGrid(const std::vector<VECTOR>& points, GridLoop& loop) {
    loop.clear();
    for (const VECTOR& p : points) {
        const double x = std::nearbyint(p.x * kGridScale);
        const double y = std::nearbyint(p.y * kGridScale);
        if (!(std::fabs(x) < kGridLimit) || !(std::fabs(y) < kGridLimit)) return false;
        GridPoint g;
        g.x = static_cast<int64_t>(x);
        g.y = static_cast<int64_t>(y);
        if (!loop.empty() && loop.back().x == g.x && loop.back().y == g.y) return false;
        loop.push_back(g);
    }
    return loop.size() < 2 || loop.front().x != loop.back().x || loop.front().y != loop.back().y;
}

// An offset point in em units, placed.
VECTOR fromGrid(const GridPoint& g, const VECTOR& placement, double z) {
    return VECTOR(double(g.x) / kGridScale + placement.x, double(g.y) / kGridScale + placement.y,
                  z);
}

// The ROUND normal at an outline corner of a band triangle: the wall normal of an outline edge
// that the triangle has as a side, or, at a lone corner, the blend of the two walls there.
VECTOR roundWallNormal(const WallNormals& walls, size_t j, bool hasNext, bool hasPrev,
                       const VECTOR& fallback) {
    const size_t n = walls.start.size();
    const size_t prev = (j + n - 1) % n;
    if (hasNext && walls.built[j]) return walls.start[j];
    if (hasPrev && walls.built[prev]) return walls.end[prev];
    if (walls.built[j] && walls.built[prev]) {
        return UnitOr(walls.end[prev] + walls.start[j], fallback);
    }
    if (walls.built[j]) return walls.start[j];
    if (walls.built[prev]) return walls.end[prev];
    return fallback;
}

// The ROUND normal at corner k of a band triangle, a point of the outlines of `group`: which of
// the outline edges at that point the triangle has as a side decides the wall it takes.
VECTOR outlineCornerNormal(const LoopTriangle& t, int k, const std::vector<size_t>& group,
                           const std::vector<POLYGON>& outlines,
                           const std::vector<WallNormals>& walls, const VECTOR& fallback) {
    const size_t contour = group[t[k].loop];
    const size_t count = outlines[contour].vertices.size();
    const uint32_t j = t[k].point;
    bool hasNext = false, hasPrev = false;
    for (int m = 0; m < 3; ++m) {
        if (m == k || t[m].loop != t[k].loop) continue;
        if (t[m].point == (j + 1) % count) hasNext = true;
        if ((t[m].point + 1) % count == j) hasPrev = true;
    }
    return roundWallNormal(walls[contour], j, hasNext, hasPrev, fallback);
}

// The unit normal of the triangle's plane on the side of `outward` (`outward` itself for a
// triangle without area).
VECTOR outwardFacet(const VECTOR (&v)[3], const VECTOR& outward) {
    VECTOR facet = UnitOr(Cross(v[1] - v[0], v[2] - v[0]), outward);
    if (Dot(facet, outward) < 0) facet = -1.0 * facet;
    return facet;
}

// The least cosine between a corner normal of a smooth band triangle and the triangle's own
// normal. Renderers drop or misshade a smooth triangle whose corner normals leave the side its
// facet faces (POV-Ray warns of a degenerate triangle); the margin keeps the written normals on
// that side after they are rounded to a few digits.
constexpr double kLeastFacetCosine = 0.05;

// `normal`, blended toward the unit facet normal just far enough to lie on its side by the
// margin above; a normal already there is returned as it is.
VECTOR onFacetSide(const VECTOR& normal, const VECTOR& facet) {
    const double cosine = Dot(normal, facet);
    if (cosine >= kLeastFacetCosine) return normal;
    return UnitOr(normal + (2 * kLeastFacetCosine - cosine) * facet, facet);
}

// ---------------------------------------------------------------------------------------------
// Stepped bands: the bevel of a region offset to many depths, so that it rises to a ridge where
// the region vanishes or pinches, and follows a quarter circle when it has several segments

// The cross-section of a bevel at the profile parameter s, 0 at the wall and 1 at the face: how far
// in from the outline it stands, and how high, as a fraction of the side cut. One segment is the
// straight chamfer; more follow a quarter circle, with the angle s times a quarter turn.
class BevelProfile {
public:
    // Segments of a round bevel at most: finer than this no picture tells the bands apart, and
    // every segment costs an offset of the whole region and a band of triangles.
    static constexpr uint16_t kMostSegments = 64;

    double cut = 0;
    uint16_t segments = 1;

    bool round() const { return segments > 1; }
    double angle(double s) const { return s * kQuarterTurn; }
    double inset(double s) const {
        if (s >= 1) return cut;
        return round() ? cut * (1 - std::cos(angle(s))) : cut * s;
    }
    double rise(double s) const {
        if (s >= 1) return 1;
        return round() ? std::sin(angle(s)) : s;
    }
    // The rise where the profile stands `depth` in from the outline.
    double riseAtInset(double depth) const {
        const double t = std::min(1.0, std::max(0.0, depth / cut));
        return round() ? std::sqrt(1 - (1 - t) * (1 - t)) : t;
    }

private:
    static constexpr double kQuarterTurn = 1.5707963267948966;
};

// Finer steps are taken until the bevel's height between two steps changes by at most this
// fraction of the side cut, wherever a step changes the region's shape: where it vanishes,
// pinches apart or loses a thin part. There the ridge is then within 1 % of the side cut.
constexpr double kRidgeTolerance = 0.008;
// The thinnest offset loop, and the least distance of a point from the line of its neighbours,
// that a stepped band keeps, as a fraction of the cut.
constexpr double kSliver = 1e-3;
// The widest neck or thin part of an offset region, in grid units, that a step takes away: the
// triangles across a part this thin (a few billionths of an em) have nearly no area even where
// they are long.
constexpr double kThinPart = 16;

// A set of loops of one region at one step of the profile. Only the loops of step 0 are outlines:
// their loop g is contour group[g], and their points are the placed outline points.
class BandLevel {
public:
    double s = 0;
    std::vector<GridLoop> loops;
    bool outline = false;
};

// One band triangle of a stepped band: its corners and normals.
class BandTriangle {
public:
    VECTOR v[3];
    VECTOR n[3];
};

// The distance from p to the nearest edge of the loops, in grid units.
double distanceToLoops(double px, double py, const std::vector<GridLoop>& loops) {
    double best = std::numeric_limits<double>::infinity();
    for (const GridLoop& loop : loops) {
        for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
            const double ax = double(loop[j].x), ay = double(loop[j].y);
            const double dx = double(loop[i].x) - ax, dy = double(loop[i].y) - ay;
            const double length2 = dx * dx + dy * dy;
            double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
            t = std::min(1.0, std::max(0.0, t));
            best = std::min(best, std::hypot(px - (ax + t * dx), py - (ay + t * dy)));
        }
    }
    return best;
}

// The horizontal outward normal at point k of a loop of an offset region: the bisector of the
// normals of its two edges, to the right of their travel (offset loops run with the region on
// their left).
VECTOR loopNormal(const GridLoop& loop, size_t k) {
    const size_t n = loop.size();
    const GridPoint& a = loop[(k + n - 1) % n];
    const GridPoint& p = loop[k];
    const GridPoint& b = loop[(k + 1) % n];
    const VECTOR e1 = UnitOr(VECTOR(double(p.x - a.x), double(p.y - a.y), 0), VECTOR());
    const VECTOR e2 = UnitOr(VECTOR(double(b.x - p.x), double(b.y - p.y), 0), VECTOR());
    return UnitOr(VECTOR(e1.y + e2.y, -e1.x - e2.x, 0), VECTOR(e2.y, -e2.x, 0));
}

// Builds the band of one region group from its outlines down to the face, step by step.
class SteppedBand {
public:
    SteppedBand(const std::vector<POLYGON>& placed, const std::vector<POLYGON>& unplacedOutlines,
                const std::vector<size_t>& contours, const std::vector<WallNormals>& wallNormals,
                const VECTOR& where, const RobustSide& robustSide)
        : placedOutlines(placed), outlines(unplacedOutlines), group(contours), walls(wallNormals),
          placement(where), side(robustSide) {
        profile.cut = side.cut;
        profile.segments = std::min(BevelProfile::kMostSegments, std::max<uint16_t>(1, side.segments));
    }

    std::vector<BandTriangle> band;
    // The loops where the band reaches the face: the face region.
    std::vector<GridLoop> face;

    // From the outline loops of the group, through every segment of the profile.
    bool build(const std::vector<GridLoop>& outlineLoops) {
        std::vector<BandLevel> current(1);
        current[0].loops = outlineLoops;
        current[0].outline = true;
        for (uint16_t segment = 1; segment <= profile.segments; ++segment) {
            const double s = segment == profile.segments ? 1.0 : double(segment) / profile.segments;
            // The primary steps rise strictly from the wall to the face.
            assert(s > double(segment - 1) / profile.segments && s <= 1);
            std::vector<GridLoop> reached;
            for (const BandLevel& level : current) {
                if (!descend(level, s, reached)) return false;
            }
            current = regions(reached, s);
        }
        for (const BandLevel& level : current) {
            face.insert(face.end(), level.loops.begin(), level.loops.end());
        }
        return true;
    }

private:
    const std::vector<POLYGON>& placedOutlines;
    const std::vector<POLYGON>& outlines;
    const std::vector<size_t>& group;
    const std::vector<WallNormals>& walls;
    VECTOR placement;
    const RobustSide& side;
    BevelProfile profile;
    // Refinements of one region at most, so that a pathological outline cannot run away.
    int budget = 400;

    // The connected regions of a set of loops, each a level of its own.
    static std::vector<BandLevel> regions(const std::vector<GridLoop>& loops, double s) {
        std::vector<BandLevel> levels;
        for (const std::vector<size_t>& region : SplitRegions(loops)) {
            BandLevel level;
            level.s = s;
            for (size_t i : region) level.loops.push_back(loops[i]);
            levels.push_back(std::move(level));
        }
        return levels;
    }

    // Builds the band from level a down to step s, appending the loops reached there; a band
    // that changes the region's shape on its way is split into finer steps.
    bool descend(const BandLevel& a, double s, std::vector<GridLoop>& reached) {
        // Every band runs from a lower step to a higher one: a refinement halves a step whose
        // rise exceeds the tolerance, so its middle lies strictly between the two.
        assert(a.s < s && s <= 1);
        assert(profile.inset(a.s) <= profile.inset(s) && profile.rise(a.s) <= profile.rise(s));
        const double distance = (profile.inset(s) - profile.inset(a.s)) * kGridScale;
        std::vector<GridLoop> b;
        // Points closer than a thousandth of the cut to the line of their neighbours would make
        // triangles thinner than the numbers written can tell apart from a line.
        if (!OffsetInward(a.loops, distance, kMiterLimit, b, kSliver * profile.cut * kGridScale)) {
            return false;
        }
        dropSlivers(b);
        if (!openThinParts(b)) return false;
        std::vector<GridLoop> loops = a.loops;
        loops.insert(loops.end(), b.begin(), b.end());
        std::vector<LoopTriangle> triangles;
        if (!TriangulateLoops(loops, triangles)) return false;

        if (budget > 0 && profile.rise(s) - profile.rise(a.s) > kRidgeTolerance &&
            changesShape(a, b, triangles)) {
            --budget;
            const size_t bandSize = band.size();
            const size_t reachedSize = reached.size();
            if (refine(a, s, reached)) return true;
            // Finer steps that cannot be built leave the single step.
            band.resize(bandSize);
            reached.resize(reachedSize);
        }
        emit(a, b, s, triangles);
        reached.insert(reached.end(), b.begin(), b.end());
        return true;
    }

    // Leaves out the loops of an offset that are thinner than a thousandth of the cut (twice
    // their area over their length): the band passes over them flat, lower than their ridge by
    // less than a thousandth of the side cut, instead of triangles thinner than the numbers
    // written can tell apart from a line.
    void dropSlivers(std::vector<GridLoop>& loops) const {
        const double least = kSliver * profile.cut * kGridScale;
        loops.erase(std::remove_if(loops.begin(), loops.end(),
                                   [&](const GridLoop& loop) {
                                       double area = 0, length = 0;
                                       for (size_t i = 0, j = loop.size() - 1; i < loop.size();
                                            j = i++) {
                                           const double ax = double(loop[j].x);
                                           const double ay = double(loop[j].y);
                                           const double bx = double(loop[i].x);
                                           const double by = double(loop[i].y);
                                           area += ax * by - bx * ay;
                                           length += std::hypot(bx - ax, by - ay);
                                       }
                                       return std::fabs(area) < least * length;
                                   }),
                    loops.end());
    }

    // The length of all the loops' edges, in grid units.
    static double perimeter(const std::vector<GridLoop>& loops) {
        double length = 0;
        for (const GridLoop& loop : loops) {
            for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
                length += std::hypot(double(loop[i].x) - double(loop[j].x),
                                     double(loop[i].y) - double(loop[j].y));
            }
        }
        return length;
    }

    // The region opened by `half` grid units: offset in by it and out again.
    static bool open(const std::vector<GridLoop>& loops, double half, double cleanDistance,
                     std::vector<GridLoop>& opened) {
        std::vector<GridLoop> in;
        return OffsetInward(loops, half, kMiterLimit, in, cleanDistance) &&
               OffsetInward(in, -half, kMiterLimit, opened, cleanDistance);
    }

    // Whether the region has a neck or a thin part narrower than kThinPart, which a step can
    // reach just before the part vanishes: opening the region by half that width splits or joins
    // loops, or takes away more outline than the rounding to the grid and the miter joins can
    // (a few grid units at each point) by more than `least` grid units.
    static bool hasThinPart(const std::vector<GridLoop>& loops, double least) {
        std::vector<GridLoop> opened;
        if (loops.empty() || !open(loops, kThinPart / 2, 0, opened)) return false;
        size_t points = 0;
        for (const GridLoop& loop : loops) points += loop.size();

        return perimeter(loops) - perimeter(opened) > 4 * kThinPart * double(points) + least;
    }

    // Takes away the thin parts of a region that has them (hasThinPart): the triangles across
    // such a part, in this band and the next, would be thinner than the numbers written can
    // tell apart from a line, and no edge flip can mend them. The region is opened by half the
    // sliver width; elsewhere it keeps its shape to within that width, which lowers a ridge by
    // less than a thousandth of the side cut. A region without thin parts is left as it is.
    bool openThinParts(std::vector<GridLoop>& loops) const {
        const double half = kSliver * profile.cut * kGridScale / 2;
        if (!hasThinPart(loops, 4 * profile.cut * kGridScale)) return true;
        std::vector<GridLoop> opened;
        if (!open(loops, half, 2 * half, opened)) return false;
        dropSlivers(opened);
        loops = std::move(opened);
        return true;
    }

    bool refine(const BandLevel& a, double s, std::vector<GridLoop>& reached) {
        const double middle = (a.s + s) / 2;
        std::vector<GridLoop> halfway;
        if (!descend(a, middle, halfway)) return false;
        for (const BandLevel& level : regions(halfway, middle)) {
            if (!descend(level, s, reached)) return false;
        }
        return true;
    }

    // Whether the step from a to its offset b changes the region's shape by more than the
    // tolerance allows: a different number of loops (a part vanished, pinched apart or merged),
    // or a band triangle with all three corners on a that reaches far from a's loops (a thin
    // part vanished there, and the band would lie flat across it).
    bool changesShape(const BandLevel& a, const std::vector<GridLoop>& b,
                      const std::vector<LoopTriangle>& triangles) const {
        if (b.size() != a.loops.size()) return true;
        const size_t outer = a.loops.size();
        const double start = profile.inset(a.s) * kGridScale;
        for (const LoopTriangle& t : triangles) {
            if (t[0].loop >= outer || t[1].loop >= outer || t[2].loop >= outer) continue;
            double x[3], y[3];
            for (int k = 0; k < 3; ++k) {
                x[k] = double(a.loops[t[k].loop][t[k].point].x);
                y[k] = double(a.loops[t[k].loop][t[k].point].y);
            }
            const double probes[4][2] = {{(x[0] + x[1] + x[2]) / 3, (y[0] + y[1] + y[2]) / 3},
                                         {(x[0] + x[1]) / 2, (y[0] + y[1]) / 2},
                                         {(x[1] + x[2]) / 2, (y[1] + y[2]) / 2},
                                         {(x[2] + x[0]) / 2, (y[2] + y[0]) / 2}};
            // The triangle's own sides along a's loops bound the depth from above; only where
            // that bound leaves room for too large an error are all of a's edges measured.
            std::vector<GridLoop> sides;
            for (int k = 0; k < 3; ++k) {
                const LoopVertex& u = t[k];
                const LoopVertex& w = t[(k + 1) % 3];
                const uint32_t n = static_cast<uint32_t>(a.loops[u.loop].size());
                const bool sideOfLoop = u.loop == w.loop &&           // both corners on one loop
                                        ((u.point + 1) % n == w.point ||  // w follows u
                                         (w.point + 1) % n == u.point);   // or u follows w
                if (!sideOfLoop) continue;
                sides.push_back({a.loops[u.loop][u.point], a.loops[w.loop][w.point]});
            }
            for (const auto& probe : probes) {
                if (!sides.empty()) {
                    const double bound = distanceToLoops(probe[0], probe[1], sides);
                    if (profile.riseAtInset((start + bound) / kGridScale) - profile.rise(a.s) <=
                        kRidgeTolerance) {
                        continue;
                    }
                }
                const double depth = distanceToLoops(probe[0], probe[1], a.loops);
                const double error = profile.riseAtInset((start + depth) / kGridScale) -
                                     profile.rise(a.s);
                if (error > kRidgeTolerance) return true;
            }
        }
        return false;
    }

    // The depth of the step s: the wall level at 0, the face plane at 1, and between them as the
    // profile rises, so that every lifted point lies within the band.
    double levelZ(double s) const {
        if (s <= 0) return side.zWall;
        if (s >= 1) return side.zFace;
        const double z = side.zWall + profile.rise(s) * (side.zFace - side.zWall);
        assert((z - side.zWall) * (side.zFace - z) >= 0);
        return z;
    }

    // The ROUND normal of a point of the profile at step s whose horizontal outward normal is h:
    // the normal of the quarter ellipse of the two cuts there.
    VECTOR profileNormal(double s, const VECTOR& h) const {
        if (s <= 0) return h;
        if (s >= 1) return side.faceNormal;
        const double sideCut = std::fabs(side.zFace - side.zWall);
        const double theta = profile.angle(s);
        return UnitOr(sideCut * std::cos(theta) * h + side.cut * std::sin(theta) * side.faceNormal,
                      side.faceNormal);
    }

    // The triangles of the band between level a and the loops b at step s.
    void emit(const BandLevel& a, const std::vector<GridLoop>& b, double s,
              const std::vector<LoopTriangle>& triangles) {
        const size_t outer = a.loops.size();
        const double zOuter = levelZ(a.s);
        const double zInner = levelZ(s);
        // The inner loops stand no lower than the outer ones, seen from the wall.
        assert((zInner - zOuter) * (side.zFace - side.zWall) >= 0);
        for (const LoopTriangle& t : triangles) {
            BandTriangle out;
            bool allOuter = true;
            for (int k = 0; k < 3; ++k) {
                const LoopVertex& v = t[k];
                if (v.loop < outer) {
                    out.v[k] =
                        a.outline ? AtDepth(placedOutlines[group[v.loop]].vertices[v.point], zOuter)
                                  : fromGrid(a.loops[v.loop][v.point], placement, zOuter);
                } else {
                    allOuter = false;
                    out.v[k] = fromGrid(b[v.loop - outer][v.point], placement, zInner);
                }
            }
            const VECTOR facet = outwardFacet(out.v, side.faceNormal);
            if (side.flat || allOuter) {
                // A flat bevel, and the band where it closes flat over a part that vanished, are
                // shaded as the plane they lie in.
                out.n[0] = out.n[1] = out.n[2] = facet;
            } else {
                for (int k = 0; k < 3; ++k) {
                    out.n[k] = onFacetSide(roundNormal(a, b, s, t, k), facet);
                }
            }
            band.push_back(out);
        }
    }


    VECTOR roundNormal(const BandLevel& a, const std::vector<GridLoop>& b, double s,
                       const LoopTriangle& t, int k) const {
        const size_t outer = a.loops.size();
        const LoopVertex& v = t[k];
        if (v.loop >= outer) return profileNormal(s, loopNormal(b[v.loop - outer], v.point));
        if (!a.outline) return profileNormal(a.s, loopNormal(a.loops[v.loop], v.point));
        return outlineCornerNormal(t, k, group, outlines, walls, side.faceNormal);
    }
};

// Appends one face triangle in the face plane, clockwise, as the faces of outlines run.
void addFaceTriangle(const RobustSide& side, const VECTOR (&v)[3]) {
    const VECTOR up = FaceDirection();
    AddOrThrow(*side.faces, MakeTriangle(v[2], v[1], v[0], up, up, up));
}

// The face and the stepped band of one side for one region group cut back by a positive cut.
bool buildSteppedRegion(const std::vector<POLYGON>& placedOutlines,
                        const std::vector<POLYGON>& outlines, const std::vector<size_t>& group,
                        const std::vector<WallNormals>& walls, const VECTOR& placement,
                        const RobustSide& side, const std::vector<GridLoop>& loops) {
    SteppedBand stepped(placedOutlines, outlines, group, walls, placement, side);
    if (!stepped.build(loops)) return false;
    if (side.buildFace && !stepped.face.empty()) {
        std::vector<LoopTriangle> face;
        if (!TriangulateLoops(stepped.face, face)) return false;
        for (const LoopTriangle& t : face) {
            VECTOR v[3];
            for (int k = 0; k < 3; ++k) {
                v[k] = fromGrid(stepped.face[t[k].loop][t[k].point], placement, side.zFace);
            }
            addFaceTriangle(side, v);
        }
    }
    for (const BandTriangle& t : stepped.band) {
        AddOrThrow(*side.bevels, MakeTriangle(t.v[0], t.v[1], t.v[2], t.n[0], t.n[1], t.n[2]));
    }
    return true;
}

// The face of a side that keeps its ring bevel: the region of the outlines themselves.
bool buildOutlineFace(const std::vector<POLYGON>& placedOutlines,
                      const std::vector<size_t>& group, const RobustSide& side,
                      const std::vector<GridLoop>& loops) {
    if (!side.buildFace) return true;
    std::vector<LoopTriangle> triangles;
    if (!TriangulateLoops(loops, triangles)) return false;
    for (const LoopTriangle& t : triangles) {
        VECTOR v[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = AtDepth(placedOutlines[group[t[k].loop]].vertices[t[k].point], side.zFace);
        }
        addFaceTriangle(side, v);
    }
    return true;
}

// The band between the outlines of one region group and their offset by a cut that is not
// positive, each point at its level: outline points at the wall level, offset points at the face
// plane. Loops below `outlineLoops` are the outlines, the others the offset.
class OffsetBand {
public:
    OffsetBand(const std::vector<POLYGON>& placed, const std::vector<size_t>& contours,
               const VECTOR& where, const std::vector<GridLoop>& outlineGrid)
        : placedOutlines(placed), group(contours), placement(where), loops(outlineGrid),
          outlineLoops(outlineGrid.size()) {}

    const std::vector<POLYGON>& placedOutlines;
    const std::vector<size_t>& group;
    VECTOR placement;
    const std::vector<GridLoop>& loops;
    const size_t outlineLoops;
    std::vector<GridLoop> offset;
    std::vector<LoopTriangle> band;

    bool onOutline(const LoopVertex& v) const { return v.loop < outlineLoops; }
    bool allOnOutline(const LoopTriangle& t) const {
        return onOutline(t[0]) && onOutline(t[1]) && onOutline(t[2]);
    }
    bool noneOnOutline(const LoopTriangle& t) const {
        return !onOutline(t[0]) && !onOutline(t[1]) && !onOutline(t[2]);
    }
    VECTOR lifted(const LoopVertex& v, double zOutline, double zOffset) const {
        if (onOutline(v)) return AtDepth(placedOutlines[group[v.loop]].vertices[v.point], zOutline);
        return fromGrid(offset[v.loop - outlineLoops][v.point], placement, zOffset);
    }

    // The offset by `cut` and the band's triangles; false when either fails.
    bool build(double cut) {
        if (!OffsetInward(loops, cut * kGridScale, kMiterLimit, offset)) return false;
        std::vector<GridLoop> bandLoops = loops;
        bandLoops.insert(bandLoops.end(), offset.begin(), offset.end());
        return TriangulateLoops(bandLoops, band);
    }

    // Leaves out the band triangles with no outline point: under an overhang they would lie in
    // the face itself.
    void dropFaceTriangles() {
        band.erase(std::remove_if(band.begin(), band.end(),
                                  [&](const LoopTriangle& t) { return noneOnOutline(t); }),
                   band.end());
    }

    // Whether an edge between two offset points lies inside the band (two band triangles share
    // it): under an overhang it would lie in the face as well, where the underside touches it.
    bool hasInnerOffsetEdge() const {
        std::vector<std::pair<uint64_t, uint64_t>> offsetEdges;
        for (const LoopTriangle& t : band) {
            for (int k = 0; k < 3; ++k) {
                const LoopVertex& u = t[k];
                const LoopVertex& w = t[(k + 1) % 3];
                if (onOutline(u) || onOutline(w)) continue;
                const uint64_t a = (uint64_t(u.loop) << 32) | u.point;
                const uint64_t b = (uint64_t(w.loop) << 32) | w.point;
                offsetEdges.emplace_back(std::min(a, b), std::max(a, b));
            }
        }
        std::sort(offsetEdges.begin(), offsetEdges.end());
        return std::adjacent_find(offsetEdges.begin(), offsetEdges.end()) != offsetEdges.end();
    }
};

// The face of an offset band: for an overhang the outlines' region and the band, all in the face
// plane; otherwise the offset region's own triangles.
bool emitOffsetFace(const OffsetBand& offsetBand, const RobustSide& side, bool overhang) {
    std::vector<LoopTriangle> face;
    if (overhang) {
        if (!TriangulateLoops(offsetBand.loops, face)) return false;
        face.insert(face.end(), offsetBand.band.begin(), offsetBand.band.end());
    } else if (!offsetBand.offset.empty()) {
        std::vector<LoopTriangle> inner;
        if (!TriangulateLoops(offsetBand.offset, inner)) return false;
        for (LoopTriangle t : inner) {
            for (LoopVertex& v : t) v.loop += static_cast<uint32_t>(offsetBand.outlineLoops);
            face.push_back(t);
        }
    }
    for (const LoopTriangle& t : face) {
        VECTOR v[3];
        for (int k = 0; k < 3; ++k) v[k] = offsetBand.lifted(t[k], side.zFace, side.zFace);
        addFaceTriangle(side, v);
    }
    return true;
}

// The bevel triangles of an offset band, shaded on its outward side: towards the face direction,
// or away from it under an overhang.
void emitOffsetBevel(const OffsetBand& offsetBand, const std::vector<POLYGON>& outlines,
                     const std::vector<WallNormals>& walls, const RobustSide& side,
                     bool overhang) {
    const VECTOR outward = overhang ? -1.0 * side.faceNormal : side.faceNormal;
    for (const LoopTriangle& t : offsetBand.band) {
        VECTOR v[3];
        VECTOR normal[3];
        for (int k = 0; k < 3; ++k) v[k] = offsetBand.lifted(t[k], side.zWall, side.zFace);
        const VECTOR facet = outwardFacet(v, outward);
        if (side.flat || offsetBand.allOnOutline(t)) {
            // A flat bevel, and the band where it closes at the wall level over a stroke thinner
            // than twice the cut, are shaded as the plane they lie in.
            normal[0] = normal[1] = normal[2] = facet;
        } else {
            for (int k = 0; k < 3; ++k) {
                const VECTOR corner =
                    offsetBand.onOutline(t[k])
                        ? outlineCornerNormal(t, k, offsetBand.group, outlines, walls,
                                              side.faceNormal)
                        : side.faceNormal;
                normal[k] = onFacetSide(corner, facet);
            }
        }
        AddOrThrow(*side.bevels, MakeTriangle(v[0], v[1], v[2], normal[0], normal[1], normal[2]));
    }
}

// The face and the one band of one side for one region group whose cut is not positive. A
// negative cut makes the face overhang the walls: the band is then its underside.
bool buildOffsetRegion(const std::vector<POLYGON>& placedOutlines,
                       const std::vector<POLYGON>& outlines, const std::vector<size_t>& group,
                       const std::vector<WallNormals>& walls, const VECTOR& placement,
                       const RobustSide& side, const std::vector<GridLoop>& loops) {
    OffsetBand offsetBand(placedOutlines, group, placement, loops);
    if (!offsetBand.build(side.cut)) return false;
    const bool overhang = side.cut < 0;
    if (overhang) {
        offsetBand.dropFaceTriangles();
        // Such a glyph is not built this way.
        if (offsetBand.hasInnerOffsetEdge()) return false;
    }
    if (side.buildFace && !emitOffsetFace(offsetBand, side, overhang)) return false;
    emitOffsetBevel(offsetBand, outlines, walls, side, overhang);
    return true;
}

// The outlines of one region group on the grid; false when a point lies beyond it or two
// neighbours fall on one grid point.
bool groupLoops(const std::vector<POLYGON>& outlines, const std::vector<size_t>& group,
                std::vector<GridLoop>& loops) {
    loops.resize(group.size());
    for (size_t g = 0; g < group.size(); ++g) {
        if (!toGrid(outlines[group[g]].vertices, loops[g])) return false;
    }
    return true;
}

}  // namespace

std::vector<std::vector<size_t>> RegionGroups(const std::vector<POLYGON>& outlines) {
    const Nesting nesting = FindNesting(outlines);
    std::vector<std::vector<size_t>> groups;
    for (size_t k = 0; k < outlines.size(); ++k) {
        if (!nesting.face[k]) continue;
        std::vector<size_t> group{k};
        group.insert(group.end(), nesting.holes[k].begin(), nesting.holes[k].end());
        groups.push_back(group);
    }
    return groups;
}

bool BuildRobustRegion(const std::vector<POLYGON>& placedOutlines,
                       const std::vector<POLYGON>& outlines, const std::vector<size_t>& group,
                       const std::vector<WallNormals>& walls, const VECTOR& placement,
                       const RobustSide& side) {
    std::vector<GridLoop> loops;
    if (!groupLoops(outlines, group, loops)) return false;
    if (!side.band) return buildOutlineFace(placedOutlines, group, side, loops);
    if (side.cut > 0) {
        return buildSteppedRegion(placedOutlines, outlines, group, walls, placement, side, loops);
    }
    return buildOffsetRegion(placedOutlines, outlines, group, walls, placement, side, loops);
}
