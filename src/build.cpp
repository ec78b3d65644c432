#include "build.h"

#include "fill_region.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "grid_region.h"
#include "layout.h"
#include "nesting.h"
#include "plane_predicates.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Depth levels

// The front and back planes of the solid for the zpos setting.
struct FacePlanes {
    double zFront;
    double zBack;
};

FacePlanes facePlanes(const AmbrelOptions& options) {
    const ZRange range = SolidZRange(options);
    return {range.zMax, range.zMin};
}

// The face planes and the levels between which the walls run: the side cuts shorten the walls
// only while their bevel is on.
struct WallLevels {
    double zFront;
    double zFrontWall;
    double zBackWall;
    double zBack;
};

WallLevels wallLevels(const AmbrelOptions& options) {
    const FacePlanes planes = facePlanes(options);
    WallLevels levels;
    levels.zFront = planes.zFront;
    levels.zBack = planes.zBack;
    levels.zFrontWall = options.frontBevelOn ? planes.zFront - options.frontSideCut : planes.zFront;
    levels.zBackWall = options.backBevelOn ? planes.zBack + options.backSideCut : planes.zBack;
    return levels;
}

// ---------------------------------------------------------------------------------------------
// Faces

// Outlines, and counter-clockwise contours that lie in no other contour, become faces; holes
// inside some contour are part of their outline's face. A polygon of fewer than three points
// encloses nothing: joined into an outline as a hole it would only add a spike or a slit of no
// width, which the ear clipper often cannot cut, so it takes no part in the faces.
bool isFace(const POLYGON& polygon, const Nesting& nesting, size_t i) {
    if (!enclosesArea(polygon)) return false;
    if (polygon.orientation == 0) return true;
    return nesting.holders[i].empty();
}

// The spinner of the ear cutting goes to `progress` when the run is verbose.
Progress* spinnerOf(const AmbrelOptions& options, Progress* progress) {
    return options.verbose ? progress : nullptr;
}

uint16_t triangulateFace(POLYGON& polygon, const VECTOR& offset, double z, Progress* spinner,
                         TRIANGLELIST& list) {
    polygon.Translate(offset);
    polygon.SetDepth(z);
    return polygon.Triangulate(list, spinner);
}

// The face polygons of one glyph, cut back by the face cuts, classified on the reference set and
// with every hole joined into the outline that holds it directly.
class FaceSets {
public:
    explicit FaceSets(size_t count) : n(count) {}
    size_t n;
    std::vector<POLYGON> front;
    std::vector<POLYGON> back;
    Nesting nesting;
};

// The face polygons start as copies of the flattened contours: their depth is set when each face
// is cut into ears, and no step before that depends on it.
void prepareFaces(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                  FaceSets& sets) {
    const bool front = options.frontFaceOn != 0;
    const bool back = options.backFaceOn != 0;
    const size_t n = sets.n;
    sets.front.resize(front ? n : 0);
    sets.back.resize(back ? n : 0);
    for (size_t i = 0; i < n; ++i) {
        if (front) {
            sets.front[i] = contours[i];
            sets.front[i].Shrink(options.frontFaceCut);
        }
        if (back) {
            sets.back[i] = contours[i];
            sets.back[i].Shrink(options.backFaceCut);
        }
    }

    // Containment and winding are decided once, on one set, and applied to both.
    // Each hole is joined into every outline that holds it directly, in contour order.
    const std::vector<POLYGON>& reference = front ? sets.front : sets.back;
    sets.nesting = FindNesting(reference);
    for (size_t k = 0; k < n; ++k) {
        for (uint32_t l : sets.nesting.holes[k]) {
            if (front) sets.front[k].Combine(sets.front[l]);
            if (back) sets.back[k].Combine(sets.back[l]);
        }
    }
}

uint16_t createFaces(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                     VECTOR offset, TRIANGLELIST& frontFaceTriangles,
                     TRIANGLELIST& backFaceTriangles, Progress* progress) {
    const bool front = options.frontFaceOn != 0;
    const bool back = options.backFaceOn != 0;
    if (!front && !back) return ERR_NONE;
    const FacePlanes planes = facePlanes(options);
    if (contours.empty()) return ERR_NONE;
    const size_t n = contours.size();
    Progress* const spinner = spinnerOf(options, progress);

    FaceSets sets(n);
    prepareFaces(contours, options, sets);

    for (size_t i = 0; i < n; ++i) {
        if (front && isFace(sets.front[i], sets.nesting, i)) {
            uint16_t status =
                triangulateFace(sets.front[i], offset, planes.zFront, spinner, frontFaceTriangles);
            if (status != ERR_NONE) return status;
        }
        if (back && isFace(sets.back[i], sets.nesting, i)) {
            uint16_t status =
                triangulateFace(sets.back[i], offset, planes.zBack, spinner, backFaceTriangles);
            if (status != ERR_NONE) return status;
        }
    }
    return ERR_NONE;
}

// ---------------------------------------------------------------------------------------------
// Side walls and bevels

// The face direction, +z: the front of the solid is its larger z.
VECTOR faceDirection() { return VECTOR(0.0, 0.0, 1.0); }

// The point p moved to depth z.
VECTOR at(const VECTOR& p, double z) { return VECTOR(p.x, p.y, z); }

// v normalised, or the fallback where v has no direction.
VECTOR unitOr(const VECTOR& v, const VECTOR& fallback) {
    VECTOR unit = v.Normalized();
    return IsFinite(unit) ? unit : fallback;
}

// The outward normal of every edge j -> j + 1 of an outline: the edge direction turned a quarter
// turn to the left. An edge without a direction (its two ends equal) has no normal.
struct EdgeNormals {
    std::vector<VECTOR> normal;
    std::vector<bool> defined;
};

EdgeNormals edgeNormals(const std::vector<VECTOR>& points) {
    const size_t n = points.size();
    const VECTOR zAxis = faceDirection();
    EdgeNormals edges;
    edges.normal.resize(n);
    edges.defined.resize(n);
    for (size_t j = 0; j < n; ++j) {
        VECTOR u = (points[(j + 1) % n] - points[j]).Normalized();
        edges.normal[j] = Cross(zAxis, u);
        edges.defined[j] = IsFinite(edges.normal[j]);
    }
    return edges;
}

// The nearest edge before (step n - 1) or after (step 1) edge j that has a normal; edge j itself
// has one, so the search ends.
size_t neighbourEdge(const EdgeNormals& edges, size_t j, size_t step) {
    const size_t n = edges.normal.size();
    size_t e = (j + step) % n;
    while (!edges.defined[e]) e = (e + step) % n;
    return e;
}

double turnAngle(const VECTOR& a, const VECTOR& b) {
    double q = Dot(a, b);
    if (q < -1) {
        q = -1;
    } else if (q > 1) {
        q = 1;
    }
    return std::acos(q);
}

// The wall normal at a corner between two edges: shared by both walls when the outline turns by
// less than the threshold, the wall's own edge normal otherwise.
VECTOR cornerNormal(const VECTOR& first, const VECTOR& second, const VECTOR& own,
                    double threshold) {
    if (turnAngle(first, second) < threshold) return unitOr(first + second, own);
    return own;
}

struct BevelSettings {
    bool buildFront;
    bool buildBack;
    bool flat;
    double ffc, fsc, bfc, bsc;
};

BevelSettings bevelSettings(const AmbrelOptions& options) {
    BevelSettings bevel;
    bevel.ffc = options.frontFaceCut;
    bevel.fsc = options.frontSideCut;
    bevel.bfc = options.backFaceCut;
    bevel.bsc = options.backSideCut;
    bevel.buildFront = bevel.ffc != 0 || bevel.fsc != 0;
    bevel.buildBack = bevel.bfc != 0 || bevel.bsc != 0;
    bevel.flat = options.bevelType == FLAT;
    return bevel;
}

// A ring: the untranslated outline offset by the face cut, placed, in its face plane.
void buildRing(const POLYGON& outline, double cut, const VECTOR& placement, double z,
               POLYGON& ring) {
    if (cut != 0) {
        outline.Shrink(ring, cut);
    } else {
        ring = outline;
    }
    ring.Translate(placement);
    ring.SetDepth(z);
}

using TrianglePtr = std::unique_ptr<TRIANGLE>;

TrianglePtr triangle(const VECTOR& v1, const VECTOR& v2, const VECTOR& v3, const VECTOR& n1,
                     const VECTOR& n2, const VECTOR& n3) {
    return std::make_unique<TRIANGLE>(v1, v2, v3, n1, n2, n3);
}

// Appends the triangles in order; false when a node cannot be allocated.
bool append(TRIANGLELIST& list, TrianglePtr& first, TrianglePtr& second) {
    return list.Add(std::move(first)) == 1 && list.Add(std::move(second)) == 1;
}

// Appends one triangle of the robust faces and bevels. A node that cannot be allocated fails as
// every other allocation of that path does, with std::bad_alloc, which CreateGlyph reports as
// ERR_OUT_OF_MEMORY.
void addOrThrow(TRIANGLELIST& list, TrianglePtr triangle) {
    if (list.Add(std::move(triangle)) != 1) throw std::bad_alloc();
}

// The rings of one contour; empty polygons for a bevel that is not built.
struct ContourRings {
    POLYGON front;
    POLYGON back;
};

// The wall normals of every edge j -> j + 1 of one outline, at its start and at its end; edges
// without a wall have none.
struct WallNormals {
    std::vector<VECTOR> start;
    std::vector<VECTOR> end;
    std::vector<bool> built;
};

// The wall triangles of every edge of one outline and, in the same pass, its bevel triangles.
// The wall normals of the edges are kept in `normals`.
uint16_t buildContourSides(const POLYGON& outline, const ContourRings& rings,
                           const WallLevels& z, const BevelSettings& bevel, double threshold,
                           TRIANGLELIST& frontBevelTriangles, TRIANGLELIST& backBevelTriangles,
                           TRIANGLELIST& sideTriangles, WallNormals& normals) {
    const std::vector<VECTOR>& p = outline.vertices;
    const size_t n = p.size();
    normals.start.assign(n, VECTOR());
    normals.end.assign(n, VECTOR());
    normals.built.assign(n, false);
    if (n < 3) return ERR_NONE;
    const EdgeNormals edges = edgeNormals(p);
    const VECTOR zAxis = faceDirection();
    // The back face normal: the face direction negated component by component (so its x and y
    // are negative zeros).
    const VECTOR backAxis(-zAxis.x, -zAxis.y, -zAxis.z);

    for (size_t j = 0; j < n; ++j) {
        // An edge of zero length has no wall; the walls beside it meet across it.
        if (!edges.defined[j]) continue;
        const size_t next = (j + 1) % n;
        const VECTOR& pCur = p[j];
        const VECTOR& pNext = p[next];
        const VECTOR& nPrev = edges.normal[neighbourEdge(edges, j, n - 1)];
        const VECTOR& nEdge = edges.normal[j];
        const VECTOR& nNext = edges.normal[neighbourEdge(edges, j, 1)];
        const VECTOR nStart = cornerNormal(nPrev, nEdge, nEdge, threshold);
        const VECTOR nEnd = cornerNormal(nEdge, nNext, nEdge, threshold);
        normals.start[j] = nStart;
        normals.end[j] = nEnd;
        normals.built[j] = true;

        TrianglePtr wall1 = triangle(at(pCur, z.zFrontWall), at(pCur, z.zBackWall),
                                     at(pNext, z.zBackWall), nStart, nStart, nEnd);
        TrianglePtr wall2 = triangle(at(pCur, z.zFrontWall), at(pNext, z.zBackWall),
                                     at(pNext, z.zFrontWall), nStart, nEnd, nEnd);

        TrianglePtr front1, front2, back1, back2;
        if (bevel.buildFront) {
            const VECTOR fStart = unitOr(bevel.fsc * zAxis + bevel.ffc * nStart, zAxis);
            const VECTOR fEnd = unitOr(bevel.fsc * zAxis + bevel.ffc * nEnd, zAxis);
            const VECTOR f0 = at(rings.front.vertices[j], z.zFront);
            const VECTOR f1 = at(rings.front.vertices[next], z.zFront);
            const VECTOR wf0 = at(pCur, z.zFrontWall);
            const VECTOR wf1 = at(pNext, z.zFrontWall);
            if (bevel.flat) {
                front1 = triangle(f0, f1, wf0, fStart, fEnd, fStart);
                front2 = triangle(f1, wf0, wf1, fEnd, fStart, fEnd);
            } else {
                front1 = triangle(f0, f1, wf0, zAxis, zAxis, nStart);
                front2 = triangle(f1, wf0, wf1, zAxis, nStart, nEnd);
            }
        }
        if (bevel.buildBack) {
            const VECTOR bStart = unitOr(bevel.bfc * nStart - bevel.bsc * zAxis, backAxis);
            const VECTOR bEnd = unitOr(bevel.bfc * nEnd - bevel.bsc * zAxis, backAxis);
            const VECTOR wb0 = at(pCur, z.zBackWall);
            const VECTOR wb1 = at(pNext, z.zBackWall);
            const VECTOR b0 = at(rings.back.vertices[j], z.zBack);
            const VECTOR b1 = at(rings.back.vertices[next], z.zBack);
            if (bevel.flat) {
                back1 = triangle(wb0, b0, wb1, bStart, bStart, bEnd);
                back2 = triangle(b0, b1, wb1, bStart, bEnd, bEnd);
            } else {
                back1 = triangle(wb0, b0, wb1, nStart, backAxis, nEnd);
                back2 = triangle(b0, b1, wb1, backAxis, backAxis, nEnd);
            }
        }

        if (!append(sideTriangles, wall1, wall2)) return ERR_OUT_OF_MEMORY;
        if (bevel.buildFront && !append(frontBevelTriangles, front1, front2)) {
            return ERR_OUT_OF_MEMORY;
        }
        if (bevel.buildBack && !append(backBevelTriangles, back1, back2)) {
            return ERR_OUT_OF_MEMORY;
        }
    }
    return ERR_NONE;
}

// The walls and ring bevels of a glyph from its outlines as polygonized (untranslated): the rings
// are made from them before they are placed. The outlines are left placed; `normals` receives the
// wall normals of each contour.
uint16_t sidesFromOutlines(std::vector<POLYGON>& outlines, const VECTOR& placement,
                           const WallLevels& levels, const BevelSettings& bevel,
                           double threshold, TRIANGLELIST& frontBevelTriangles,
                           TRIANGLELIST& backBevelTriangles, TRIANGLELIST& sideTriangles,
                           std::vector<WallNormals>& normals) {
    const size_t n = outlines.size();
    std::vector<ContourRings> rings(n);
    normals.resize(n);

    // First pass: from the outlines before they are placed, the rings; then the outlines placed.
    for (size_t i = 0; i < n; ++i) {
        if (bevel.buildFront) {
            buildRing(outlines[i], bevel.ffc, placement, levels.zFront, rings[i].front);
        }
        if (bevel.buildBack) {
            buildRing(outlines[i], bevel.bfc, placement, levels.zBack, rings[i].back);
        }
        outlines[i].Translate(placement);
    }

    // Second pass: walls and bevels, contour by contour, edge by edge.
    for (size_t i = 0; i < n; ++i) {
        uint16_t status = buildContourSides(outlines[i], rings[i], levels, bevel, threshold,
                                            frontBevelTriangles, backBevelTriangles,
                                            sideTriangles, normals[i]);
        if (status != ERR_NONE) return status;
    }
    return ERR_NONE;
}

uint16_t createSides(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                     VECTOR placement, TRIANGLELIST& frontBevelTriangles,
                     TRIANGLELIST& backBevelTriangles, TRIANGLELIST& sideTriangles) {
    if (contours.empty()) return ERR_NONE;
    std::vector<POLYGON> outlines = contours;
    std::vector<WallNormals> normals;
    return sidesFromOutlines(outlines, placement, wallLevels(options), bevelSettings(options),
                             options.smoothingThreshold, frontBevelTriangles, backBevelTriangles,
                             sideTriangles, normals);
}

// ---------------------------------------------------------------------------------------------
// Which glyphs the bisector insets serve

// One edge of a contour or of its inset, for the search for edges that meet.
struct InsetEdge {
    VECTOR a, b;
    double minX, maxX, minY, maxY;
    size_t contour;
    size_t index;
    size_t count;
    bool inset;
};

// Whether two edges of the same inset loop that follow one another fold back onto each other.
bool foldsBack(const InsetEdge& first, const InsetEdge& second) {
    const VECTOR& shared = first.b;
    const VECTOR& a = first.a;
    const VECTOR& c = second.b;
    const double cross = (a.x - shared.x) * (c.y - shared.y) - (c.x - shared.x) * (a.y - shared.y);
    const double along = (a.x - shared.x) * (c.x - shared.x) + (a.y - shared.y) * (c.y - shared.y);
    return cross == 0 && along > 0;
}

// Whether two edges may not meet: an inset edge meets no other inset edge and no outline edge,
// except that neighbours in one loop share their common point without folding back.
bool edgesClash(const InsetEdge& e, const InsetEdge& f) {
    if (!e.inset && !f.inset) return false;
    if (e.inset && f.inset && e.contour == f.contour) {
        if ((e.index + 1) % e.count == f.index) return foldsBack(e, f);
        if ((f.index + 1) % f.count == e.index) return foldsBack(f, e);
    }
    return SegmentsMeet(e.a, e.b, f.a, f.b);
}

// Whether every inset edge runs the way its outline edge runs. The inset of a short edge between
// two sharp corners can run backwards while the inset loop stays simple; the band quad between
// the two edges then twists and folds over itself.
bool keepsEdgeDirections(const std::vector<VECTOR>& outline, const std::vector<VECTOR>& inset) {
    const size_t n = outline.size();
    for (size_t j = 0; j < n; ++j) {
        const size_t next = (j + 1) % n;
        if (!(Dot(inset[next] - inset[j], outline[next] - outline[j]) > 0)) return false;
    }
    return true;
}

// Whether the bisector insets of the outlines by `cut` keep the exact faces and bevels sound: every
// inset loop simple and of its outline's winding, every inset edge running as its outline edge
// runs, no inset meeting another inset or any outline,
// and the insets nested as their outlines are. Contours of fewer than three points carry no face
// and no wall and are passed over.
bool insetsFit(const std::vector<POLYGON>& outlines, double cut) {
    std::vector<InsetEdge> edges;
    std::vector<POLYGON> insets(outlines.size());
    for (size_t c = 0; c < outlines.size(); ++c) {
        const POLYGON& outline = outlines[c];
        const size_t n = outline.vertices.size();
        if (n < 3) continue;
        POLYGON& inset = insets[c];
        outline.Shrink(inset, cut);
        for (const VECTOR& p : inset.vertices) {
            if (!IsFiniteInPlane(p)) return false;
        }
        if (inset.findOrientation() != outline.orientation) return false;
        if (!keepsEdgeDirections(outline.vertices, inset.vertices)) return false;
        for (int kind = 0; kind < 2; ++kind) {
            const std::vector<VECTOR>& points = kind == 1 ? inset.vertices : outline.vertices;
            for (size_t j = 0; j < n; ++j) {
                InsetEdge edge;
                edge.a = points[j];
                edge.b = points[(j + 1) % n];
                edge.minX = std::min(edge.a.x, edge.b.x);
                edge.maxX = std::max(edge.a.x, edge.b.x);
                edge.minY = std::min(edge.a.y, edge.b.y);
                edge.maxY = std::max(edge.a.y, edge.b.y);
                edge.contour = c;
                edge.index = j;
                edge.count = n;
                edge.inset = kind == 1;
                edges.push_back(edge);
            }
        }
    }
    // Only edges whose boxes overlap can clash.
    std::sort(edges.begin(), edges.end(),
              [](const InsetEdge& e, const InsetEdge& f) { return e.minX < f.minX; });
    if (AnyOverlappingPair(edges, edgesClash)) return false;
    // Insets that meet nothing may still have passed each other whole, as the two insets of a
    // ring whose wall is thinner than twice the cut do: each inset must lie inside exactly the
    // insets whose outlines hold its outline.
    return FindNesting(insets).holders == FindNesting(outlines).holders;
}

// ---------------------------------------------------------------------------------------------
// Robust faces and bevels: a real offset of the glyph region and the band between it and the
// outlines, triangulated on an exact integer grid

// Grid units per em: fine enough that rounding moves no outline point visibly, coarse enough that
// every product of the exact predicates fits in 128 bits.
constexpr double kGridScale = 1073741824.0;  // 2^30
// Miter joins of the offset reach at most this many face cuts from their corner.
constexpr double kMiterLimit = 2.0;
// Coordinates beyond this many grid units cannot come from a font; they are refused.
constexpr double kGridLimit = 4.0e15;

// The contours that one face region is made of: an outline and the holes it holds directly (or a
// counter-clockwise contour that lies in no other, alone).
std::vector<std::vector<size_t>> regionGroups(const std::vector<POLYGON>& outlines) {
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

// What one side of the robust path needs: its cut, its planes and normals, its lists.
struct RobustSide {
    double cut;
    uint16_t segments;
    double zFace;
    double zWall;
    bool front;
    bool buildFace;
    bool flat;
    VECTOR faceNormal;
    TRIANGLELIST* faces;
    TRIANGLELIST* bevels;
};

// The ROUND normal at an outline corner of a band triangle: the wall normal of an outline edge
// that the triangle has as a side, or, at a lone corner, the blend of the two walls there.
VECTOR roundWallNormal(const WallNormals& walls, size_t j, bool hasNext, bool hasPrev,
                       const VECTOR& fallback) {
    const size_t n = walls.start.size();
    const size_t prev = (j + n - 1) % n;
    if (hasNext && walls.built[j]) return walls.start[j];
    if (hasPrev && walls.built[prev]) return walls.end[prev];
    if (walls.built[j] && walls.built[prev]) return unitOr(walls.end[prev] + walls.start[j], fallback);
    if (walls.built[j]) return walls.start[j];
    if (walls.built[prev]) return walls.end[prev];
    return fallback;
}

// The unit normal of the triangle's plane on the side of `outward` (`outward` itself for a
// triangle without area).
VECTOR outwardFacet(const VECTOR (&v)[3], const VECTOR& outward) {
    VECTOR facet = unitOr(Cross(v[1] - v[0], v[2] - v[0]), outward);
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
    return unitOr(normal + (2 * kLeastFacetCosine - cosine) * facet, facet);
}

// ---------------------------------------------------------------------------------------------
// Stepped bands: the bevel of a region offset to many depths, so that it rises to a ridge where
// the region vanishes or pinches, and follows a quarter circle when it has several segments

// The cross-section of a bevel at the profile parameter s, 0 at the wall and 1 at the face: how far
// in from the outline it stands, and how high, as a fraction of the side cut. One segment is the
// straight chamfer; more follow a quarter circle, with the angle s times a quarter turn.
class BevelProfile {
public:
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
// Segments of a round bevel at most: finer than this no picture tells the bands apart, and every
// segment costs an offset of the whole region and a band of triangles.
constexpr uint16_t kMostSegments = 64;
// Refinements of one region at most, so that a pathological outline cannot run away.
constexpr int kRefinementBudget = 400;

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
    const VECTOR e1 = unitOr(VECTOR(double(p.x - a.x), double(p.y - a.y), 0), VECTOR());
    const VECTOR e2 = unitOr(VECTOR(double(b.x - p.x), double(b.y - p.y), 0), VECTOR());
    return unitOr(VECTOR(e1.y + e2.y, -e1.x - e2.x, 0), VECTOR(e2.y, -e2.x, 0));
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
        profile.segments = std::min(kMostSegments, std::max<uint16_t>(1, side.segments));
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
    int budget = kRefinementBudget;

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
                if (u.loop != w.loop || ((u.point + 1) % n != w.point && (w.point + 1) % n != u.point)) {
                    continue;
                }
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

    double levelZ(double s) const {
        if (s <= 0) return side.zWall;
        if (s >= 1) return side.zFace;
        return side.zWall + profile.rise(s) * (side.zFace - side.zWall);
    }

    // The ROUND normal of a point of the profile at step s whose horizontal outward normal is h:
    // the normal of the quarter ellipse of the two cuts there.
    VECTOR profileNormal(double s, const VECTOR& h) const {
        if (s <= 0) return h;
        if (s >= 1) return side.faceNormal;
        const double sideCut = std::fabs(side.zFace - side.zWall);
        const double theta = profile.angle(s);
        return unitOr(sideCut * std::cos(theta) * h + side.cut * std::sin(theta) * side.faceNormal,
                      side.faceNormal);
    }

    // The triangles of the band between level a and the loops b at step s.
    void emit(const BandLevel& a, const std::vector<GridLoop>& b, double s,
              const std::vector<LoopTriangle>& triangles) {
        const size_t outer = a.loops.size();
        const double zOuter = levelZ(a.s);
        const double zInner = levelZ(s);
        for (const LoopTriangle& t : triangles) {
            BandTriangle out;
            bool allOuter = true;
            for (int k = 0; k < 3; ++k) {
                const LoopVertex& v = t[k];
                if (v.loop < outer) {
                    out.v[k] = a.outline
                                   ? at(placedOutlines[group[v.loop]].vertices[v.point], zOuter)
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
                for (int k = 0; k < 3; ++k) out.n[k] = onFacetSide(roundNormal(a, b, s, t, k), facet);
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
        const size_t contour = group[v.loop];
        const size_t count = outlines[contour].vertices.size();
        const uint32_t j = v.point;
        bool hasNext = false, hasPrev = false;
        for (int m = 0; m < 3; ++m) {
            if (m == k || t[m].loop != v.loop) continue;
            if (t[m].point == (j + 1) % count) hasNext = true;
            if ((t[m].point + 1) % count == j) hasPrev = true;
        }
        return roundWallNormal(walls[contour], j, hasNext, hasPrev, side.faceNormal);
    }
};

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
        const VECTOR up = faceDirection();
        for (const LoopTriangle& t : face) {
            VECTOR v[3];
            for (int k = 0; k < 3; ++k) {
                v[k] = fromGrid(stepped.face[t[k].loop][t[k].point], placement, side.zFace);
            }
            // Clockwise, as the faces of outlines run.
            addOrThrow(*side.faces, triangle(v[2], v[1], v[0], up, up, up));
        }
    }
    for (const BandTriangle& t : stepped.band) {
        addOrThrow(*side.bevels, triangle(t.v[0], t.v[1], t.v[2], t.n[0], t.n[1], t.n[2]));
    }
    return true;
}

// Builds the face (when it is on) and the bevel band of one side for one region group; false when
// the offset or a triangulation fails.
bool buildRobustRegion(const std::vector<POLYGON>& placedOutlines,
                       const std::vector<POLYGON>& outlines, const std::vector<size_t>& group,
                       const std::vector<WallNormals>& walls, const VECTOR& placement,
                       const RobustSide& side) {
    std::vector<GridLoop> loops(group.size());
    for (size_t g = 0; g < group.size(); ++g) {
        if (!toGrid(outlines[group[g]].vertices, loops[g])) return false;
    }
    std::vector<LoopTriangle> triangles;
    if (side.cut == 0) {
        // No cut: the face is the region of the outlines themselves, and the ring bevel stays.
        if (!side.buildFace) return true;
        if (!TriangulateLoops(loops, triangles)) return false;
        for (const LoopTriangle& t : triangles) {
            VECTOR v[3];
            for (int k = 0; k < 3; ++k) {
                v[k] = at(placedOutlines[group[t[k].loop]].vertices[t[k].point], side.zFace);
            }
            const VECTOR up = faceDirection();
            addOrThrow(*side.faces, triangle(v[2], v[1], v[0], up, up, up));
        }
        return true;
    }
    if (side.cut > 0) return buildSteppedRegion(placedOutlines, outlines, group, walls, placement,
                                                 side, loops);
    std::vector<GridLoop> offset;
    if (!OffsetInward(loops, side.cut * kGridScale, kMiterLimit, offset)) return false;

    // The band between the outlines and the offset region, each point at its level: outline
    // points at the wall level, offset points at the face plane.
    const size_t outlineLoops = loops.size();
    std::vector<GridLoop> bandLoops = loops;
    bandLoops.insert(bandLoops.end(), offset.begin(), offset.end());
    std::vector<LoopTriangle> band;
    if (!TriangulateLoops(bandLoops, band)) return false;
    const auto onOutline = [&](const LoopVertex& v) { return v.loop < outlineLoops; };
    const auto lifted = [&](const LoopVertex& v, double zOutline, double zOffset) {
        if (onOutline(v)) return at(placedOutlines[group[v.loop]].vertices[v.point], zOutline);
        return fromGrid(offset[v.loop - outlineLoops][v.point], placement, zOffset);
    };
    // A negative cut makes the face overhang the walls: the band is then its underside, and a
    // band triangle with no outline point would lie in the face itself, so it is left out.
    const bool overhang = side.cut < 0;
    if (overhang) {
        band.erase(std::remove_if(band.begin(), band.end(),
                                  [&](const LoopTriangle& t) {
                                      return !onOutline(t[0]) && !onOutline(t[1]) &&
                                             !onOutline(t[2]);
                                  }),
                   band.end());
        // An edge between two offset points inside the band would lie in the face as well,
        // where the underside touches it: such a glyph is not built this way.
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
        if (std::adjacent_find(offsetEdges.begin(), offsetEdges.end()) != offsetEdges.end()) {
            return false;
        }
    }

    if (side.buildFace) {
        // The face is the offset region: for a positive cut its own triangles, for an overhang
        // the outlines' region and the band, all in the face plane.
        std::vector<LoopTriangle> face;
        if (overhang) {
            if (!TriangulateLoops(loops, face)) return false;
            face.insert(face.end(), band.begin(), band.end());
        } else if (!offset.empty()) {
            std::vector<LoopTriangle> inner;
            if (!TriangulateLoops(offset, inner)) return false;
            for (LoopTriangle t : inner) {
                for (LoopVertex& v : t) v.loop += static_cast<uint32_t>(outlineLoops);
                face.push_back(t);
            }
        }
        const VECTOR up = faceDirection();
        for (const LoopTriangle& t : face) {
            // Clockwise, as the faces of outlines run.
            addOrThrow(*side.faces, triangle(lifted(t[2], side.zFace, side.zFace),
                                             lifted(t[1], side.zFace, side.zFace),
                                             lifted(t[0], side.zFace, side.zFace), up, up, up));
        }
    }

    // The outward side of the band: towards the face direction, or away from it under an
    // overhang.
    const VECTOR outward = overhang ? -1.0 * side.faceNormal : side.faceNormal;
    for (const LoopTriangle& t : band) {
        VECTOR v[3];
        VECTOR normal[3];
        for (int k = 0; k < 3; ++k) v[k] = lifted(t[k], side.zWall, side.zFace);
        const VECTOR facet = outwardFacet(v, outward);
        if (side.flat || (onOutline(t[0]) && onOutline(t[1]) && onOutline(t[2]))) {
            // A flat bevel, and the band where it closes at the wall level over a stroke thinner
            // than twice the cut, are shaded as the plane they lie in.
            normal[0] = normal[1] = normal[2] = facet;
        } else {
            for (int k = 0; k < 3; ++k) {
                if (!onOutline(t[k])) {
                    normal[k] = onFacetSide(side.faceNormal, facet);
                    continue;
                }
                const size_t contour = group[t[k].loop];
                const size_t count = outlines[contour].vertices.size();
                const uint32_t j = t[k].point;
                bool hasNext = false, hasPrev = false;
                for (int m = 0; m < 3; ++m) {
                    if (m == k || t[m].loop != t[k].loop) continue;
                    if (t[m].point == (j + 1) % count) hasNext = true;
                    if ((t[m].point + 1) % count == j) hasPrev = true;
                }
                normal[k] = onFacetSide(
                    roundWallNormal(walls[contour], j, hasNext, hasPrev, side.faceNormal), facet);
            }
        }
        addOrThrow(*side.bevels, triangle(v[0], v[1], v[2], normal[0], normal[1], normal[2]));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// One character: exact path where the insets allow it, robust path elsewhere

// Moves every triangle of `from` to the end of `to`.
uint16_t appendAll(TRIANGLELIST& from, TRIANGLELIST& to) {
    for (TRIANGLENODE* node = from.first.get(); node; node = node->next.get()) {
        if (to.Add(std::move(node->triangle)) != 1) return ERR_OUT_OF_MEMORY;
    }
    from.Empty();
    return ERR_NONE;
}

constexpr int FRONT_SIDE = 0;
constexpr int BACK_SIDE = 1;

uint16_t createGlyph(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                     VECTOR placement, TRIANGLELIST* const out[5], GlyphReport& report,
                     Progress* progress) {
    report = GlyphReport();
    bool& facesDropped = report.facesDropped;
    if (contours.empty()) return ERR_NONE;
    const size_t n = contours.size();
    Progress* const spinner = spinnerOf(options, progress);
    const BevelSettings bevel = bevelSettings(options);
    const FacePlanes planes = facePlanes(options);
    const WallLevels levels = wallLevels(options);
    const bool faceOn[2] = {options.frontFaceOn != 0, options.backFaceOn != 0};
    const double cut[2] = {bevel.ffc, bevel.bfc};

    std::vector<POLYGON> outlines = contours;
    bool exact[2];
    // A bevel of several segments is a stack of bands between real offsets, never the ring. An
    // overhang (a negative cut) has no profile: it keeps one band whatever the segments.
    const bool oneSegment = options.bevelSegments <= 1;
    for (int s = 0; s < 2; ++s) {
        exact[s] = cut[s] == 0 || ((oneSegment || cut[s] < 0) && insetsFit(outlines, cut[s]));
    }

    // Faces by the exact path, where the insets fit and the ears can all be cut.
    TRIANGLELIST faces[2], bevels[2], sides;
    if (faceOn[FRONT_SIDE] || faceOn[BACK_SIDE]) {
        FaceSets sets(n);
        prepareFaces(contours, options, sets);
        const double z[2] = {planes.zFront, planes.zBack};
        std::vector<POLYGON>* polygons[2] = {&sets.front, &sets.back};
        // Contour by contour, the front polygon and then the back one, as CreateFaces cuts them.
        for (size_t i = 0; i < n; ++i) {
            for (int s = 0; s < 2; ++s) {
                if (!faceOn[s] || !exact[s] || !isFace((*polygons[s])[i], sets.nesting, i)) continue;
                const uint16_t status =
                    triangulateFace((*polygons[s])[i], placement, z[s], spinner, faces[s]);
                if (status == ERR_TRIANGULATE) {
                    // The spinner character standing when the ear search gave up is taken back.
                    if (spinner) spinner->TakeBack();
                    exact[s] = false;
                    faces[s].Empty();
                } else if (status != ERR_NONE) {
                    return status;
                }
            }
        }
    }

    // Walls, with the ring bevels of the sides that keep the exact path.
    // Without a cut the ring is the outline itself, which any face meets.
    BevelSettings ringBevel = bevel;
    ringBevel.buildFront = bevel.buildFront && (exact[FRONT_SIDE] || cut[FRONT_SIDE] == 0);
    ringBevel.buildBack = bevel.buildBack && (exact[BACK_SIDE] || cut[BACK_SIDE] == 0);
    const std::vector<POLYGON> unplaced = outlines;
    std::vector<WallNormals> walls;
    uint16_t status = sidesFromOutlines(outlines, placement, levels, ringBevel,
                                        options.smoothingThreshold, bevels[FRONT_SIDE],
                                        bevels[BACK_SIDE], sides, walls);
    if (status != ERR_NONE) return status;
    report.frontExact = exact[FRONT_SIDE];
    report.backExact = exact[BACK_SIDE];

    // The robust faces and bands of the other sides.
    const VECTOR up = faceDirection();
    const std::vector<std::vector<size_t>> groups = regionGroups(unplaced);
    for (int s = 0; s < 2 && !facesDropped; ++s) {
        if (exact[s]) continue;
        RobustSide side;
        side.cut = cut[s];
        side.segments = options.bevelSegments;
        side.front = s == FRONT_SIDE;
        side.zFace = side.front ? levels.zFront : levels.zBack;
        side.zWall = side.front ? levels.zFrontWall : levels.zBackWall;
        side.buildFace = faceOn[s];
        side.flat = bevel.flat;
        side.faceNormal = side.front ? up : VECTOR(-up.x, -up.y, -up.z);
        side.faces = &faces[s];
        side.bevels = &bevels[s];
        for (const std::vector<size_t>& group : groups) {
            if (!buildRobustRegion(outlines, unplaced, group, walls, placement, side)) {
                facesDropped = true;
                break;
            }
        }
    }
    if (facesDropped) {
        for (int s = 0; s < 2; ++s) {
            faces[s].Empty();
            bevels[s].Empty();
        }
    }

    TRIANGLELIST* const built[5] = {&faces[FRONT_SIDE], &faces[BACK_SIDE], &bevels[FRONT_SIDE],
                                    &bevels[BACK_SIDE], &sides};
    for (int list = 0; list < 5; ++list) {
        status = appendAll(*built[list], *out[list]);
        if (status != ERR_NONE) return status;
    }
    return ERR_NONE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public stages

uint16_t CreateFaces(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                     VECTOR offset, TRIANGLELIST& frontFaceTriangles,
                     TRIANGLELIST& backFaceTriangles, Progress* progress) {
    try {
        return createFaces(contours, options, offset, frontFaceTriangles, backFaceTriangles,
                           progress);
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
}

namespace {

// Whether the parts of a glyph that are written make a solid that should be closed: both faces and
// the walls are on, and a bevel whose cuts build it is also written.
bool writesClosedSolid(const AmbrelOptions& options) {
    const BevelSettings bevel = bevelSettings(options);
    return options.frontFaceOn && options.backFaceOn && options.sidesOn &&
           (!bevel.buildFront || options.frontBevelOn) && (!bevel.buildBack || options.backBevelOn);
}

// Builds a glyph whose contours are not clean from the region they fill, into lists of its own so
// that its solid can be checked before it joins the object. When the region cannot be built, the
// glyph keeps the walls of its contours.
uint16_t createFilledGlyph(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                           VECTOR placement, TRIANGLELIST* const out[5], GlyphReport& report,
                           Progress* progress) {
    std::vector<POLYGON> region;
    const bool filled = FillContours(contours, options.fillRule, region);
    TRIANGLELIST built[5];
    TRIANGLELIST* const lists[5] = {&built[0], &built[1], &built[2], &built[3], &built[4]};
    const uint16_t status =
        createGlyph(filled ? region : contours, options, placement, lists, report, progress);
    if (status != ERR_NONE) return status;
    report.filled = filled;
    if (!filled) {
        for (int list = 0; list < 4; ++list) built[list].Empty();
        report.facesDropped = true;
    } else if (!report.facesDropped && writesClosedSolid(options)) {
        const BevelSettings bevel = bevelSettings(options);
        std::vector<const TRIANGLELIST*> written = {&built[0], &built[1], &built[4]};
        if (bevel.buildFront) written.push_back(&built[2]);
        if (bevel.buildBack) written.push_back(&built[3]);
        report.open = !SurfaceIsClosed(written);
    }
    for (int list = 0; list < 5; ++list) {
        const uint16_t moved = appendAll(built[list], *out[list]);
        if (moved != ERR_NONE) return moved;
    }
    return ERR_NONE;
}

}  // namespace

uint16_t CreateGlyph(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                     VECTOR placement, TRIANGLELIST& frontFaceTriangles,
                     TRIANGLELIST& backFaceTriangles, TRIANGLELIST& frontBevelTriangles,
                     TRIANGLELIST& backBevelTriangles, TRIANGLELIST& sideTriangles,
                     GlyphReport& report, Progress* progress) {
    TRIANGLELIST* const lists[5] = {&frontFaceTriangles, &backFaceTriangles, &frontBevelTriangles,
                                    &backBevelTriangles, &sideTriangles};
    try {
        // Clean contours fill exactly what they enclose under either rule: they are built as
        // they stand.
        if (options.fillRule == CONTOURS || FindContourDefect(contours).kind == DEFECT_NONE) {
            return createGlyph(contours, options, placement, lists, report, progress);
        }
        return createFilledGlyph(contours, options, placement, lists, report, progress);
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
}

uint16_t CreateSides(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                     VECTOR placement, TRIANGLELIST& frontBevelTriangles,
                     TRIANGLELIST& backBevelTriangles, TRIANGLELIST& sideTriangles) {
    try {
        return createSides(contours, options, placement, frontBevelTriangles, backBevelTriangles,
                           sideTriangles);
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
}
