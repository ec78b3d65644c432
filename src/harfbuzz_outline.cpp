/*
 * Turns HarfBuzz's drawing of each glyph into contour records, then derives the bounding box,
 * advance width and side bearings. FillGlyphOutlines has HarfBuzz call the free callbacks, which
 * forward to an OutlinePen made for that glyph, and moves the pen's contours into the record.
 * FillGlyphMetrics reads the box left there, so it has to run after the outlines are filled. A
 * glyph's position in the vector is its glyph index in both.
 */
#include "harfbuzz_outline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text_libraries.h"

namespace {

// The largest value of the signed 16-bit numberOfContours.
constexpr size_t MAX_CONTOURS = 32767;
constexpr size_t MAX_POINTS = 65535;

// The contours of one glyph as HarfBuzz draws them. Every segment ends at an on-curve point;
// a quadratic adds one OFF_CURVE control point before it, a cubic two CUBIC_CONTROL points.
class OutlinePen {
public:
    std::vector<CONTOUR> contours;

    void moveTo(double x, double y) {
        // Stores a contour that was not closed before the next one starts; after a normal close
        // there is nothing left to store.
        closePath();
        current.points.push_back(point(x, y, ON_CURVE));
    }
    void lineTo(double x, double y) { current.points.push_back(point(x, y, ON_CURVE)); }
    void quadraticTo(double cx, double cy, double x, double y) {
        current.points.push_back(point(cx, cy, OFF_CURVE));
        current.points.push_back(point(x, y, ON_CURVE));
    }
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
        current.points.push_back(point(c1x, c1y, CUBIC_CONTROL));
        current.points.push_back(point(c2x, c2y, CUBIC_CONTROL));
        current.points.push_back(point(x, y, ON_CURVE));
    }
    // HarfBuzz ends a contour at its start point; the record closes onto point 0 instead.
    void closePath() {
        std::vector<POINT>& p = current.points;
        // A square drawn back to its start arrives as five points and is kept as four. If a curve
        // ends there, its control points stay last and the curve runs on to point 0. A lone point
        // is kept.
        if (p.size() > 1 && p.back().x == p.front().x && p.back().y == p.front().y) p.pop_back();
        if (!p.empty()) contours.push_back(std::move(current));
        // Gives the next contour a fresh record, since the moved-from one has no guaranteed
        // content.
        current = CONTOUR{};
    }

private:
    static POINT point(double x, double y, uint8_t type) {
        POINT p;
        p.x = x;
        p.y = y;
        p.type = type;
        return p;
    }
    CONTOUR current;
};

// The data pointer is the pen that FillGlyphOutlines passes along with the glyph.
OutlinePen& penOf(void* data) { return *static_cast<OutlinePen*>(data); }

void moveTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) { penOf(data).moveTo(x, y); }
void lineTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) { penOf(data).lineTo(x, y); }
void quadraticTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
    penOf(data).quadraticTo(cx, cy, x, y);
}
void cubicTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
             float y, void*) {
    penOf(data).cubicTo(c1x, c1y, c2x, c2y, x, y);
}
void closePath(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) { penOf(data).closePath(); }

// The callbacks, made once per fill and released with it.
class DrawFuncs {
public:
    explicit DrawFuncs(const HarfBuzzLibrary& library) : hb(library), funcs(hb.draw.create()) {
        hb.draw.setMoveTo(funcs, moveTo, nullptr, nullptr);
        hb.draw.setLineTo(funcs, lineTo, nullptr, nullptr);
        hb.draw.setQuadraticTo(funcs, quadraticTo, nullptr, nullptr);
        hb.draw.setCubicTo(funcs, cubicTo, nullptr, nullptr);
        hb.draw.setClosePath(funcs, closePath, nullptr, nullptr);
        hb.draw.makeImmutable(funcs);
    }
    ~DrawFuncs() { hb.draw.destroy(funcs); }
    DrawFuncs(const DrawFuncs&) = delete;
    DrawFuncs& operator=(const DrawFuncs&) = delete;

    const HarfBuzzLibrary& hb;
    hb_draw_funcs_t* funcs;
};

// Reverses the direction of travel and keeps point 0 first, so the contour starts where it did.
void reverseContour(CONTOUR& contour) {
    // Points 0 1 2 3 become 0 3 2 1; the two controls of a cubic swap as well, as the reversed
    // curve needs. The contour must have at least one point, which closePath ensures by not
    // storing empty ones.
    std::reverse(contour.points.begin() + 1, contour.points.end());
}

int16_t clampToInt16(hb_position_t v) {
    return static_cast<int16_t>(std::clamp<hb_position_t>(v, std::numeric_limits<int16_t>::min(),
                                                          std::numeric_limits<int16_t>::max()));
}

}  // namespace

void FillGlyphOutlines(const HarfBuzzFont& font, bool reverseContours, std::vector<GLYPH>& glyphs) {
    // A font made without the library has no outlines to draw.
    if (font.library == nullptr) return;
    const HarfBuzzLibrary& hb = *font.library;
    const DrawFuncs draw(hb);
    for (size_t g = 0; g < glyphs.size(); ++g) {
        GLYPH& glyph = glyphs[g];
        OutlinePen pen;
        hb.fonts.glyphShape(font.font, static_cast<hb_codepoint_t>(g), draw.funcs, &pen);
        // Stores a last contour that the drawing left open, and does nothing when it was closed.
        pen.closePath();
        // As for a TrueType glyph, an outline whose contours or points the 16-bit counts cannot
        // number is not kept.
        size_t points = 0;
        for (const CONTOUR& c : pen.contours) points += c.points.size();
        // Clearing the contours here also leads to a zero box below, so the glyph is recorded as
        // an empty one.
        if (pen.contours.size() > MAX_CONTOURS || points > MAX_POINTS) pen.contours.clear();
        if (reverseContours)
            for (CONTOUR& c : pen.contours) reverseContour(c);
        glyph.contours = std::move(pen.contours);
        glyph.numberOfContours = static_cast<int16_t>(glyph.contours.size());
        hb_glyph_extents_t extents{};
        if (glyph.numberOfContours > 0 && hb.fonts.glyphExtents(font.font, static_cast<hb_codepoint_t>(g), &extents)) {
            glyph.xMin = clampToInt16(extents.x_bearing);
            // The vertical bearing is the top edge and the height runs downwards as a negative
            // number: a bearing of 700 and a height of -710 give yMax 700 and yMin -10.
            glyph.yMax = clampToInt16(extents.y_bearing);
            glyph.xMax = clampToInt16(extents.x_bearing + extents.width);
            glyph.yMin = clampToInt16(extents.y_bearing + extents.height);
        } else {
            glyph.xMin = glyph.yMin = glyph.xMax = glyph.yMax = 0;
        }
    }
}

void FillGlyphMetrics(const HarfBuzzFont& font, std::vector<GLYPH>& glyphs) {
    if (font.library == nullptr) return;
    for (size_t g = 0; g < glyphs.size(); ++g) {
        GLYPH& glyph = glyphs[g];
        const hb_position_t advance = font.library->fonts.glyphAdvance(font.font, static_cast<hb_codepoint_t>(g));
        // A negative advance becomes 0 and one above 65535 becomes 65535, the range of the
        // unsigned field.
        glyph.advanceWidth = static_cast<uint16_t>(std::clamp<hb_position_t>(advance, 0, 0xFFFF));
        glyph.leftSideBearing = glyph.xMin;
        // What remains of the advance to the right of the box: with advance 600, xMin 50 and xMax
        // 550 it is 600 - 50 - 550 + 50 = 50. It turns negative where the outline reaches past the
        // advance.
        const int rsb = int{glyph.advanceWidth} - glyph.leftSideBearing - glyph.xMax + glyph.xMin;
        glyph.rightSideBearing = static_cast<int16_t>(static_cast<uint16_t>(rsb));
    }
}
