#include "glyph.h"

#include <utility>
#include <vector>

#include "build_common.h"
#include "exact_bevel.h"
#include "faces.h"
#include "fill_region.h"
#include "robust_bevel.h"
#include "walls.h"

namespace {

constexpr int FRONT_SIDE = 0;
constexpr int BACK_SIDE = 1;

// Moves every triangle of `from` to the end of `to`.
uint16_t appendAll(TRIANGLELIST& from, TRIANGLELIST& to) {
    for (TRIANGLENODE* node = from.first.get(); node; node = node->next.get()) {
        if (to.Add(std::move(node->triangle)) != 1) return ERR_OUT_OF_MEMORY;
    }
    from.Empty();
    return ERR_NONE;
}

// Moves the five lists (in the order of CreateGlyph's) to the end of `out`'s.
uint16_t appendAll(TRIANGLELIST* const (&built)[5], TRIANGLELIST* const out[5]) {
    for (int list = 0; list < 5; ++list) {
        const uint16_t status = appendAll(*built[list], *out[list]);
        if (status != ERR_NONE) return status;
    }
    return ERR_NONE;
}

// The walls of the outlines as polygonized (untranslated) and the ring bevels that `bevel` builds:
// the rings are made from the outlines before they are placed. The outlines are left placed;
// `walls` receives the wall normals of each outline.
uint16_t wallsAndRings(std::vector<POLYGON>& outlines, const VECTOR& placement,
                       const WallLevels& levels, const BevelSettings& bevel, double threshold,
                       TRIANGLELIST& frontBevelTriangles, TRIANGLELIST& backBevelTriangles,
                       TRIANGLELIST& sideTriangles, std::vector<WallNormals>& walls) {
    const std::vector<ContourRings> rings = BuildRings(outlines, bevel, placement, levels);
    for (POLYGON& outline : outlines) outline.Translate(placement);
    const uint16_t status = BuildWalls(outlines, levels, threshold, sideTriangles, walls);
    if (status != ERR_NONE) return status;
    return BuildRingBevels(outlines, rings, walls, levels, bevel, frontBevelTriangles,
                           backBevelTriangles);
}

uint16_t createFaces(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                     VECTOR offset, TRIANGLELIST& frontFaceTriangles,
                     TRIANGLELIST& backFaceTriangles, Progress* progress) {
    bool faceOn[2] = {options.frontFaceOn != 0, options.backFaceOn != 0};
    if (!faceOn[FRONT_SIDE] && !faceOn[BACK_SIDE]) return ERR_NONE;
    if (contours.empty()) return ERR_NONE;
    FaceSets sets(contours.size());
    PrepareFaces(contours, options, sets);
    const FacePlanes planes = FacePlanesOf(options);
    const double z[2] = {planes.zFront, planes.zBack};
    TRIANGLELIST* const lists[2] = {&frontFaceTriangles, &backFaceTriangles};
    return CutFaces(sets, offset, z, SpinnerOf(options, progress), faceOn, lists,
                    EarFailure::Stop);
}

uint16_t createSides(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                     VECTOR placement, TRIANGLELIST& frontBevelTriangles,
                     TRIANGLELIST& backBevelTriangles, TRIANGLELIST& sideTriangles) {
    if (contours.empty()) return ERR_NONE;
    std::vector<POLYGON> outlines = contours;
    std::vector<WallNormals> walls;
    return wallsAndRings(outlines, placement, WallLevelsOf(options), BevelSettingsOf(options),
                         options.smoothingThreshold, frontBevelTriangles, backBevelTriangles,
                         sideTriangles, walls);
}

// ---------------------------------------------------------------------------------------------
// One character: exact path where the insets allow it, robust path elsewhere

// The lists of one glyph while it is built, and which sides still keep the exact path.
class GlyphParts {
public:
    TRIANGLELIST faces[2];
    TRIANGLELIST bevels[2];
    TRIANGLELIST sides;
    bool exact[2] = {true, true};
};

// Whether a side's insets by its face cut let it take the exact path. Without a cut there is no
// inset. A bevel of several segments is a stack of bands between real offsets, never the ring; an
// overhang (a negative cut) has no profile: it keeps one band whatever the segments.
bool insetsServe(const std::vector<POLYGON>& outlines, double cut, uint16_t segments) {
    if (cut == 0) return true;
    const bool oneSegment = segments <= 1;
    return (oneSegment || cut < 0) && InsetsFit(outlines, cut);
}

// Whether a side keeps the ring bevel along its walls: on the exact path, and also without a cut,
// where the ring is the outline itself, which any face meets. A side that keeps it and still left
// the exact path (its face had no ears) gets only its face from the robust path.
bool keepsRingBevel(double cut, bool exact) { return exact || cut == 0; }

// The faces of the sides on the exact path, cut into ears; a side whose face has no ears leaves
// the exact path.
uint16_t cutExactFaces(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                       const VECTOR& placement, Progress* spinner, GlyphParts& parts) {
    const bool faceOn[2] = {options.frontFaceOn != 0, options.backFaceOn != 0};
    if (!faceOn[FRONT_SIDE] && !faceOn[BACK_SIDE]) return ERR_NONE;
    FaceSets sets(contours.size());
    PrepareFaces(contours, options, sets);
    const FacePlanes planes = FacePlanesOf(options);
    const double z[2] = {planes.zFront, planes.zBack};
    bool cut[2];
    for (int s = 0; s < 2; ++s) cut[s] = faceOn[s] && parts.exact[s];
    TRIANGLELIST* const lists[2] = {&parts.faces[FRONT_SIDE], &parts.faces[BACK_SIDE]};
    const uint16_t status =
        CutFaces(sets, placement, z, spinner, cut, lists, EarFailure::DropSide);
    for (int s = 0; s < 2; ++s) {
        if (faceOn[s] && !cut[s]) parts.exact[s] = false;
    }
    return status;
}

// What the robust path needs of side s.
RobustSide robustSide(int s, const AmbrelOptions& options, const WallLevels& levels,
                      const BevelSettings& bevel, GlyphParts& parts) {
    const VECTOR up = FaceDirection();
    RobustSide side;
    side.front = s == FRONT_SIDE;
    side.cut = side.front ? bevel.ffc : bevel.bfc;
    side.segments = options.bevelSegments;
    side.zFace = side.front ? levels.zFront : levels.zBack;
    side.zWall = side.front ? levels.zFrontWall : levels.zBackWall;
    side.buildFace = side.front ? options.frontFaceOn != 0 : options.backFaceOn != 0;
    side.band = !keepsRingBevel(side.cut, parts.exact[s]);
    side.flat = bevel.flat;
    side.faceNormal = side.front ? up : VECTOR(-up.x, -up.y, -up.z);
    side.faces = &parts.faces[s];
    side.bevels = &parts.bevels[s];
    return side;
}

// The faces and bands of the sides that left the exact path, from the outlines as polygonized
// and as placed; false when a region of one of them cannot be built.
bool buildRobustSides(const std::vector<POLYGON>& placedOutlines,
                      const std::vector<POLYGON>& outlines, const std::vector<WallNormals>& walls,
                      const VECTOR& placement, const AmbrelOptions& options,
                      const WallLevels& levels, const BevelSettings& bevel, GlyphParts& parts) {
    if (parts.exact[FRONT_SIDE] && parts.exact[BACK_SIDE]) return true;
    const std::vector<std::vector<size_t>> groups = RegionGroups(outlines);
    for (int s = 0; s < 2; ++s) {
        if (parts.exact[s]) continue;
        const RobustSide side = robustSide(s, options, levels, bevel, parts);
        for (const std::vector<size_t>& group : groups) {
            if (!BuildRobustRegion(placedOutlines, outlines, group, walls, placement, side)) {
                return false;
            }
        }
    }
    return true;
}

uint16_t createGlyph(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                     VECTOR placement, TRIANGLELIST* const out[5], GlyphReport& report,
                     Progress* progress) {
    report = GlyphReport();
    if (contours.empty()) return ERR_NONE;
    const BevelSettings bevel = BevelSettingsOf(options);
    const WallLevels levels = WallLevelsOf(options);
    const double cut[2] = {bevel.ffc, bevel.bfc};
    GlyphParts parts;
    for (int s = 0; s < 2; ++s) {
        parts.exact[s] = insetsServe(contours, cut[s], options.bevelSegments);
    }

    uint16_t status =
        cutExactFaces(contours, options, placement, SpinnerOf(options, progress), parts);
    if (status != ERR_NONE) return status;

    BevelSettings ringBevel = bevel;
    ringBevel.buildFront =
        bevel.buildFront && keepsRingBevel(cut[FRONT_SIDE], parts.exact[FRONT_SIDE]);
    ringBevel.buildBack = bevel.buildBack && keepsRingBevel(cut[BACK_SIDE], parts.exact[BACK_SIDE]);
    std::vector<POLYGON> placed = contours;
    std::vector<WallNormals> walls;
    status = wallsAndRings(placed, placement, levels, ringBevel, options.smoothingThreshold,
                           parts.bevels[FRONT_SIDE], parts.bevels[BACK_SIDE], parts.sides, walls);
    if (status != ERR_NONE) return status;
    report.frontExact = parts.exact[FRONT_SIDE];
    report.backExact = parts.exact[BACK_SIDE];

    if (!buildRobustSides(placed, contours, walls, placement, options, levels, bevel, parts)) {
        // The glyph keeps its walls alone.
        report.facesDropped = true;
        for (int s = 0; s < 2; ++s) {
            parts.faces[s].Empty();
            parts.bevels[s].Empty();
        }
    }
    TRIANGLELIST* const built[5] = {&parts.faces[FRONT_SIDE], &parts.faces[BACK_SIDE],
                                    &parts.bevels[FRONT_SIDE], &parts.bevels[BACK_SIDE],
                                    &parts.sides};
    return appendAll(built, out);
}

// Whether the parts of a glyph that are written make a solid that should be closed: both faces and
// the walls are on, and a bevel whose cuts build it is also written.
bool writesClosedSolid(const AmbrelOptions& options) {
    const BevelSettings bevel = BevelSettingsOf(options);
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
        const BevelSettings bevel = BevelSettingsOf(options);
        std::vector<const TRIANGLELIST*> written = {&built[0], &built[1], &built[4]};
        if (bevel.buildFront) written.push_back(&built[2]);
        if (bevel.buildBack) written.push_back(&built[3]);
        report.open = !SurfaceIsClosed(written);
    }
    return appendAll(lists, out);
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
