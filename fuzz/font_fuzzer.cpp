// Fuzz target: a font file image of arbitrary bytes is decoded and, when it loads, checked
// through every accessor; then a character or a short string is generated from it in one of the
// output formats, each format with settings of its own (a hash of the input picks the format);
// for the mesh formats the self-check's verdict on each character is checked again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "formats.h"
#include "generate.h"

namespace {

// One run per format, each with other settings, so that every writer and the builders' main
// branches (bevels of both kinds, cuts, flat and smooth triangles, alignments) see the font.
void configure(AmbrelOptions& o, uint16_t format) {
    o.verbose = 0;
    o.outputFormat = format;
    // One thread an input, but for the one run that builds its string on workers.
    o.threads = 1;
    switch (format) {
        case RAW:
            o.triangleType = FLAT;
            break;
        case POV:
            o.stringCodes = {'A', 'V', 'o', 0xE9};
            o.threads = 3;
            o.bevelType = ROUND;
            o.frontFaceCut = o.backFaceCut = o.frontSideCut = o.backSideCut = 0.02;
            break;
        case RIB:
            o.stringCodes = {'g', '&', '8'};
            o.xPosition = LEFT;
            o.yPosition = BASELINE;
            o.zPosition = BACK;
            o.frontSideCut = 0.01;
            break;
        case DXF:
            o.charCode = 0;  // the missing-character glyph, or whatever the map makes of code 0
            o.frontFaceCut = 0.03;
            o.resolution = 1;
            break;
        case VIVID:
            o.stringCodes = {'W', 'i', 0x141};
            o.bevelType = ROUND;
            o.backSideCut = 0.015;
            o.zPosition = FRONT;
            o.yPosition = TOP;
            break;
        case RAD:
            o.charCode = 'B';
            o.triangleType = FLAT;
            o.frontBevelOn = 0;
            o.frontFaceCut = 0.01;
            o.precision = 17;
            break;
        // The mesh formats: their mesh step and writers, on strings and on the bevel paths.
        case STL:
            o.stringCodes = {'A', 'o', '8', 0xE9};
            break;
        case OBJ:
            o.stringCodes = {'g', 'B'};
            o.frontFaceCut = o.backFaceCut = o.frontSideCut = o.backSideCut = 0.02;
            o.precision = 9;
            break;
        case PLY:
            o.charCode = 'e';
            o.bevelType = ROUND;
            o.frontFaceCut = o.backFaceCut = o.frontSideCut = o.backSideCut = 0.04;
            break;
        case GLB:
            o.stringCodes = {'W', '%'};
            o.triangleType = FLAT;
            o.scale = 10;
            break;
        case THREE_MF:
            o.charCode = '@';
            o.frontBevelOn = 0;
            o.frontFaceCut = 0.01;
            break;
    }
}

// What every loaded font promises its users: each glyph holds as many contours as it says, each
// with at least one point, and the lookups stay inside the font for any code and index.
void checkFont(TTFont& font) {
    for (const GLYPH& glyph : font.glyphs) {
        if (glyph.numberOfContours < 0 || static_cast<size_t>(glyph.numberOfContours) != glyph.contours.size())
            std::abort();
        for (const CONTOUR& contour : glyph.contours)
            if (contour.points.empty()) std::abort();
    }
    for (uint16_t code : {0x0000, 0x0020, 0x0041, 0x007F, 0x00E9, 0x0100, 0x0141, 0xF000, 0xFFFE, 0xFFFF}) {
        const uint16_t index = font.getGlyphIndex(code);
        const GLYPH* glyph = font.Glyph(code);
        if ((glyph == nullptr) != font.glyphs.empty()) std::abort();
        // The accessors answer for any index, also one beyond the glyphs.
        for (uint16_t g : {index, font.numGlyphs, static_cast<uint16_t>(0xFFFF)}) {
            const int16_t contours = font.NumContours(g);
            for (int16_t c = 0; c <= contours; ++c) {
                const uint16_t points = font.NumPoints(g, static_cast<uint16_t>(c));
                for (uint16_t p = 0; p < points; ++p) {
                    const uint8_t type = font.PointType(g, static_cast<uint16_t>(c), p);
                    if (type != ON_CURVE && type != OFF_CURVE && type != CUBIC_CONTROL) std::abort();
                    if (!std::isfinite(font.PointX(g, static_cast<uint16_t>(c), p)) ||
                        !std::isfinite(font.PointY(g, static_cast<uint16_t>(c), p)))
                        std::abort();
                }
            }
            font.GlyphXMin(g);
            font.GlyphYMax(g);
        }
        font.Kerning(index, index);
    }
}

// The formats, each with its run's settings.
constexpr uint16_t kFormats[] = {RAW, POV, RIB, DXF, VIVID, RAD, STL, OBJ, PLY, GLB, THREE_MF};

// FNV-1a over the input.
uint32_t hashOf(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> image(data, data + size);
    TTFont font(image, 3, 1, 1033);
    // A font without a usable Microsoft Unicode map is tried with the Macintosh Roman one.
    if (font.status == ERR_ENCODING_MISSING || font.status == ERR_BAD_ENCODING) font = TTFont(image, 1, 0, 0);
    // The last face of a collection, which lies past the others.
    if (font.status == ERR_NONE && font.numFaces > 1) {
        FontFace last;
        last.index = font.numFaces - 1;
        TTFont face(image, 3, 1, 1033, last);
        if (face.status == ERR_NONE) checkFont(face);
    }
    if (font.status != ERR_NONE) return 0;
    checkFont(font);
    // One run per input, picked by a hash of its bytes, so that an input costs one generation
    // rather than eleven (a round bevel with cuts on a real glyph alone takes a good part of a
    // second in this build). Every run keeps its settings, so every branch the eleven reach is
    // still reached; each mutation of a font lands on a run at random, and over a campaign every
    // run sees about as many fonts as any other.
    const uint16_t format = kFormats[hashOf(data, size) % std::size(kFormats)];
    AmbrelOptions options;
    configure(options, format);
    if (FindFormat(format)->writeMesh != nullptr) {
        fuzz::generateMeshAndCheck(font, options);
    } else {
        fuzz::generateAndCheck(font, options);
    }
    return 0;
}
