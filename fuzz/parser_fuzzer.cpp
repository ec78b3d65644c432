// Fuzz target: the font reader alone. A font file image of arbitrary bytes is decoded (with the
// Microsoft Unicode map, else the Macintosh Roman one, as the driver's `map` setting chooses),
// and every question the program asks a font is put to it: glyph indices for many character
// codes, kerning, metrics and boxes, and every point of the outlines those glyphs have. Nothing
// is meshed, so each input costs little and the reader's branches get many inputs a second.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ambrel.h"
#include "truetype.h"

namespace {

// Ends the run as a finding, with what broke.
[[noreturn]] void fail(const char* what, unsigned glyph) {
    std::fprintf(stderr, "%s (glyph %u)\n", what, glyph);
    std::abort();
}

// Codes every run asks for: the ASCII range the examples use, Latin-1 and Latin Extended
// letters, the ends of the 8-bit and 16-bit ranges and the private use area.
constexpr uint16_t kFixedCodes[] = {0x0000, 0x0001, 0x0020, 0x0021, 0x0030, 0x0041, 0x0042,
                                    0x0056, 0x0057, 0x0061, 0x0067, 0x006F, 0x007E, 0x007F,
                                    0x0080, 0x00A0, 0x00E9, 0x00FF, 0x0100, 0x0141, 0x0391,
                                    0x0410, 0x2014, 0x20AC, 0xD7FF, 0xE000, 0xF000, 0xF0FF,
                                    0xFB01, 0xFFFD, 0xFFFE, 0xFFFF};

// Codes taken from the input itself (its last 64 bytes as 16-bit words), so that the fuzzer can
// steer the lookups toward the segments of its own character map.
std::vector<uint16_t> codesToAsk(const uint8_t* data, size_t size) {
    std::vector<uint16_t> codes(std::begin(kFixedCodes), std::end(kFixedCodes));
    const size_t tail = size < 64 ? size : 64;
    for (size_t i = size - tail; i + 1 < size; i += 2)
        codes.push_back(static_cast<uint16_t>(data[i] << 8 | data[i + 1]));
    return codes;
}

// Reads a glyph's outline point by point through the accessors, one contour and one point past
// the end included: those must answer 0.
void readOutline(const TTFont& font, uint16_t glyph) {
    font.GlyphXMin(glyph);
    font.GlyphYMin(glyph);
    font.GlyphXMax(glyph);
    font.GlyphYMax(glyph);
    const int16_t contours = font.NumContours(glyph);
    if (glyph >= font.numGlyphs && contours != 0) fail("a glyph past the end has contours", glyph);
    for (int16_t c = 0; c < contours; ++c) {
        const uint16_t contour = static_cast<uint16_t>(c);
        const uint16_t points = font.NumPoints(glyph, contour);
        if (points == 0) fail("a contour without points", glyph);
        for (uint16_t p = 0; p < points; ++p) {
            const uint8_t type = font.PointType(glyph, contour, p);
            if (type != ON_CURVE && type != OFF_CURVE && type != CUBIC_CONTROL)
                fail("a point of no known type", glyph);
            if (!std::isfinite(font.PointX(glyph, contour, p)) ||
                !std::isfinite(font.PointY(glyph, contour, p)))
                fail("a point that is not finite", glyph);
        }
        if (points < 0xFFFF && font.PointType(glyph, contour, points) != 0)
            fail("a point past the end of a contour has a type", glyph);
    }
    if (contours >= 0 && font.NumPoints(glyph, static_cast<uint16_t>(contours)) != 0)
        fail("a contour past the end has points", glyph);
}

// Every question the program asks of one loaded face.
void askFont(TTFont& font, const uint8_t* data, size_t size) {
    std::vector<uint16_t> glyphs;
    long metrics = 0;
    for (uint16_t code : codesToAsk(data, size)) {
        glyphs.push_back(font.getGlyphIndex(code));
        // The metrics the layout reads of each character.
        if (const GLYPH* record = font.Glyph(code))
            metrics += record->advanceWidth + record->leftSideBearing + record->rightSideBearing;
    }
    if (metrics == 0x7FFFFFFF) std::fprintf(stderr, "%ld\n", metrics);
    const uint16_t last = font.numGlyphs == 0 ? 0 : static_cast<uint16_t>(font.numGlyphs - 1);
    for (uint16_t g : {uint16_t{0}, last, font.numGlyphs, static_cast<uint16_t>(font.numGlyphs + 1),
                       uint16_t{0xFFFF}})
        glyphs.push_back(g);

    // Each glyph's outline is read once, in the order the glyphs were first reached: a record is
    // decoded at its first lookup, and reading it again would run the same accessor branches on
    // the same record (many codes of a damaged map reach glyph 0).
    std::vector<bool> read(0x10000, false);
    for (uint16_t g : glyphs) {
        if (read[g]) continue;
        read[g] = true;
        readOutline(font, g);
    }
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // Kerning of each glyph with the one asked for next, and with itself.
        font.Kerning(glyphs[i], glyphs[(i + 1) % glyphs.size()]);
        font.Kerning(glyphs[i], glyphs[i]);
    }
}

// The driver goes on with a font whose kerning table is damaged.
bool loaded(const TTFont& font) { return font.status == ERR_NONE || font.status == ERR_NO_KERNING; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);
    TTFont font(image, 3, 1, 1033);
    if (font.status == ERR_ENCODING_MISSING || font.status == ERR_BAD_ENCODING)
        font = TTFont(image, 1, 0, 0);
    if (!loaded(font)) return 0;
    askFont(font, data, size);
    // The last face of a collection, which lies past the others.
    if (font.numFaces > 1) {
        FontFace last;
        last.index = font.numFaces - 1;
        TTFont face(image, font.platformID, font.encodingID, font.languageID, last);
        if (loaded(face)) askFont(face, data, size);
    }
    return 0;
}
