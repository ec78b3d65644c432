#include "exact_bevel.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "nesting.h"
#include "plane_predicates.h"

// ---------------------------------------------------------------------------------------------
// Rings and their bevels

namespace {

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

// What the bevel of one side needs: its face plane and wall level, its cuts and its face normal.
struct RingSide {
    double zFace;
    double zWall;
    double faceCut;
    double sideCut;
    VECTOR faceNormal;
};

// The bevel quad of an edge: its ring edge in the face plane (corners 0 and 1, start and end) and
// its outline edge at the wall level (corners 2 and 3). A FLAT bevel is shaded as the plane of the
// two cuts; a smooth one turns from the face normal at the ring to the wall normal.
Quad ringQuad(const VECTOR& ring0, const VECTOR& ring1, const VECTOR& wall0, const VECTOR& wall1,
              const RingSide& side, bool flat, const VECTOR& nStart, const VECTOR& nEnd) {
    Quad q;
    q.v[0] = AtDepth(ring0, side.zFace);
    q.v[1] = AtDepth(ring1, side.zFace);
    q.v[2] = AtDepth(wall0, side.zWall);
    q.v[3] = AtDepth(wall1, side.zWall);
    if (flat) {
        const VECTOR rise = side.sideCut * side.faceNormal;
        q.n[0] = q.n[2] = UnitOr(side.faceCut * nStart + rise, side.faceNormal);
        q.n[1] = q.n[3] = UnitOr(side.faceCut * nEnd + rise, side.faceNormal);
    } else {
        q.n[0] = q.n[1] = side.faceNormal;
        q.n[2] = nStart;
        q.n[3] = nEnd;
    }
    return q;
}

// The diagonals along which the two sides' quads are cut, and the corner order of their
// triangles.
constexpr QuadSplit kFrontSplit = {{0, 1, 2}, {1, 2, 3}};
constexpr QuadSplit kBackSplit = {{2, 0, 3}, {0, 1, 3}};

// The ring bevels of one placed outline along its walls.
uint16_t buildOutlineBevels(const POLYGON& outline, const ContourRings& rings,
                            const WallNormals& walls, const WallLevels& z,
                            const BevelSettings& bevel, TRIANGLELIST& frontBevelTriangles,
                            TRIANGLELIST& backBevelTriangles) {
    const std::vector<VECTOR>& p = outline.vertices;
    const size_t n = p.size();
    const VECTOR zAxis = FaceDirection();
    // The back face normal: the face direction negated component by component (so its x and y
    // are negative zeros).
    const VECTOR backAxis(-zAxis.x, -zAxis.y, -zAxis.z);
    const RingSide front = {z.zFront, z.zFrontWall, bevel.ffc, bevel.fsc, zAxis};
    const RingSide back = {z.zBack, z.zBackWall, bevel.bfc, bevel.bsc, backAxis};
    for (size_t j = 0; j < n; ++j) {
        // An edge without a wall has no bevel either.
        if (!walls.built[j]) continue;
        const size_t next = (j + 1) % n;
        TrianglePtr first, second;
        if (bevel.buildFront) {
            SplitQuad(ringQuad(rings.front.vertices[j], rings.front.vertices[next], p[j], p[next],
                               front, bevel.flat, walls.start[j], walls.end[j]),
                      kFrontSplit, first, second);
            if (!AppendPair(frontBevelTriangles, first, second)) return ERR_OUT_OF_MEMORY;
        }
        if (bevel.buildBack) {
            SplitQuad(ringQuad(rings.back.vertices[j], rings.back.vertices[next], p[j], p[next],
                               back, bevel.flat, walls.start[j], walls.end[j]),
                      kBackSplit, first, second);
            if (!AppendPair(backBevelTriangles, first, second)) return ERR_OUT_OF_MEMORY;
        }
    }
    return ERR_NONE;
}

}  // namespace

std::vector<ContourRings> BuildRings(const std::vector<POLYGON>& outlines,
                                     const BevelSettings& bevel, const VECTOR& placement,
                                     const WallLevels& levels) {
    std::vector<ContourRings> rings(outlines.size());
    for (size_t i = 0; i < outlines.size(); ++i) {
        if (bevel.buildFront) {
            buildRing(outlines[i], bevel.ffc, placement, levels.zFront, rings[i].front);
        }
        if (bevel.buildBack) {
            buildRing(outlines[i], bevel.bfc, placement, levels.zBack, rings[i].back);
        }
    }
    return rings;
}

uint16_t BuildRingBevels(const std::vector<POLYGON>& outlines,
                         const std::vector<ContourRings>& rings,
                         const std::vector<WallNormals>& walls, const WallLevels& levels,
                         const BevelSettings& bevel, TRIANGLELIST& frontBevelTriangles,
                         TRIANGLELIST& backBevelTriangles) {
    if (!bevel.buildFront && !bevel.buildBack) return ERR_NONE;
    for (size_t i = 0; i < outlines.size(); ++i) {
        const uint16_t status = buildOutlineBevels(outlines[i], rings[i], walls[i], levels, bevel,
                                                   frontBevelTriangles, backBevelTriangles);
        if (status != ERR_NONE) return status;
    }
    return ERR_NONE;
}

// ---------------------------------------------------------------------------------------------
// Which glyphs the bisector insets serve

namespace {

// One edge of a contour (`inset` false) or of its inset, for the search for edges that meet;
// `loop` is the contour's number either way.
struct InsetEdge : LoopEdge<VECTOR> {
    bool inset;
};

// Whether two edges of the same inset loop that follow one another fold back onto each other:
// the turn at their shared point is straight (a cross product of 0) and the far ends lie on the
// same side of it (a positive dot product), so that the second runs back along the first.
bool foldsBack(const InsetEdge& first, const InsetEdge& second) {
    const VECTOR& shared = first.b;
    assert(shared.x == second.a.x && shared.y == second.a.y);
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
    if (e.inset && f.inset && e.loop == f.loop) {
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
    assert(inset.size() == n);
    for (size_t j = 0; j < n; ++j) {
        const size_t next = (j + 1) % n;
        if (!(Dot(inset[next] - inset[j], outline[next] - outline[j]) > 0)) return false;
    }
    return true;
}

// The inset of one outline by `cut`, with its edges and the outline's added to `edges`; false
// when the inset itself is unsound (a point that is not finite, its winding turned, an edge
// running backwards).
bool addInset(const POLYGON& outline, size_t c, double cut, POLYGON& inset,
              std::vector<InsetEdge>& edges) {
    const size_t n = outline.vertices.size();
    outline.Shrink(inset, cut);
    for (const VECTOR& p : inset.vertices) {
        if (!IsFiniteInPlane(p)) return false;
    }
    if (inset.findOrientation() != outline.orientation) return false;
    if (!keepsEdgeDirections(outline.vertices, inset.vertices)) return false;
    for (size_t j = 0; j < n; ++j) {
        edges.push_back({LoopEdge<VECTOR>::Of(outline.vertices, c, j), false});
    }
    for (size_t j = 0; j < n; ++j) {
        edges.push_back({LoopEdge<VECTOR>::Of(inset.vertices, c, j), true});
    }
    return true;
}

}  // namespace

bool InsetsFit(const std::vector<POLYGON>& outlines, double cut) {
    std::vector<InsetEdge> edges;
    std::vector<POLYGON> insets(outlines.size());
    for (size_t c = 0; c < outlines.size(); ++c) {
        if (outlines[c].vertices.size() < 3) continue;
        if (!addInset(outlines[c], c, cut, insets[c], edges)) return false;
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
