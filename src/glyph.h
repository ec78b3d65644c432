// One glyph's solid from its flattened contours: front and back faces, side walls and bevels. This
// unit is the one place that chooses, side by side, between the exact path (faces cut into ears,
// bevels from bisector insets: faces, exact_bevel) and the robust path (a real offset of the
// glyph region: robust_bevel); the walls (walls) are the same either way.
#ifndef AMBREL_GLYPH_H
#define AMBREL_GLYPH_H

#include <cstdint>
#include <vector>

#include "ambrel.h"
#include "polygon.h"
#include "progress.h"

// Appends the front and back face triangles of a glyph from its flattened contours, placed by
// `offset` (its z is ignored). A verbose run shows the spinner on `progress` (when given).
// Returns ERR_NONE, ERR_OUT_OF_MEMORY or ERR_TRIANGULATE.
uint16_t CreateFaces(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                     VECTOR offset, TRIANGLELIST& frontFaceTriangles,
                     TRIANGLELIST& backFaceTriangles, Progress* progress = nullptr);

// Appends the wall triangles of a glyph from its flattened contours and, where the cuts ask for
// them, its front and back bevel triangles, placed by `placement`. Returns ERR_NONE or
// ERR_OUT_OF_MEMORY.
uint16_t CreateSides(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                     VECTOR placement, TRIANGLELIST& frontBevelTriangles,
                     TRIANGLELIST& backBevelTriangles, TRIANGLELIST& sideTriangles);

// How CreateGlyph built a character: which sides kept the bisector insets, and whether the faces
// and bevels had to be left out.
class GlyphReport {
public:
    bool frontExact = true;
    bool backExact = true;
    bool facesDropped = false;
    // The contours were not clean and the glyph was built from the region they fill.
    bool filled = false;
    // The solid of a filled glyph, with every part of it that is written, does not close up.
    bool open = false;
};

// Builds one character from its flattened contours: its faces, walls and bevels, appended to the
// five lists, placed by `placement`. A side (front or back) whose face cut is 0, or whose bevel is
// a single chamfer (bevel-segments 0 or 1) with bisector insets that stay simple, keep their
// outlines' winding and the direction of every outline edge, meet neither each other nor any
// outline, and whose face can be cut into ears, is built exactly as CreateFaces and CreateSides
// build it. Any other side gets its face and bevel from real offsets of the glyph region: the band
// between the outlines and the face, stepped finer where the region vanishes or pinches so that
// the bevel rises to a ridge there, and along a quarter circle for several segments; the walls are
// the same either way. When even that cannot be built, the glyph is given its walls alone and
// `report.facesDropped` is set. A verbose run shows the spinner on `progress` (when given), with a
// backspace for the character left standing by an ear search that gave up. Under the fill rules
// NONZERO and EVENODD, contours that are not clean (see FindContourDefect) are first replaced by
// the region they fill, and the glyph is built from that region; when the region cannot be built
// the glyph keeps the walls of its contours alone. Returns ERR_NONE or ERR_OUT_OF_MEMORY.
uint16_t CreateGlyph(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                     VECTOR placement, TRIANGLELIST& frontFaceTriangles,
                     TRIANGLELIST& backFaceTriangles, TRIANGLELIST& frontBevelTriangles,
                     TRIANGLELIST& backBevelTriangles, TRIANGLELIST& sideTriangles,
                     GlyphReport& report, Progress* progress = nullptr);

#endif
