// ttdump: loads a TrueType font through TTFont (Microsoft Unicode map) and prints what it
// decoded, one fact per line, so that another decoder's reading of the same file can be
// compared line by line (tests/compare_with_fonttools.py does that with fontTools).
//
// Usage: ttdump FONTFILE [font-index=N] [font-variation=SETTINGS]
#include <cstdio>
#include <string>

#include "truetype.h"

namespace {

void printName(const char* label, const std::optional<std::string>& name) {
    std::printf("name %s", label);
    if (!name) {
        std::printf(" (null)\n");
        return;
    }
    std::printf(" ");
    for (unsigned char c : *name) std::printf("%02x", c);
    std::printf("\n");
}

const char* pointTypeName(uint8_t type) {
    if (type == ON_CURVE) return "on";
    return type == CUBIC_CONTROL ? "cubic" : "off";
}

}  // namespace

int main(int argc, char** argv) {
    FontFace face;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.rfind("font-index=", 0) == 0) {
            face.index = static_cast<uint32_t>(std::stoul(word.substr(11)));
        } else if (word.rfind("font-variation=", 0) == 0) {
            face.variation = word.substr(15);
        } else {
            argc = 0;
        }
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: ttdump FONTFILE [font-index=N] [font-variation=SETTINGS]\n");
        return 2;
    }
    TTFont font(argv[1], "", 3, 1, 1033, face);
    std::printf("status %u\n", font.status);
    if (font.status != ERR_NONE) return 1;
    // The Macintosh Roman map is loaded for its status alone.
    std::printf("macStatus %u\n", TTFont(argv[1], "", 1, 0, 0, face).status);

    std::printf("unitsPerEm %u\n", font.unitsPerEm);
    std::printf("box %d %d %d %d\n", font.xMin, font.yMin, font.xMax, font.yMax);
    std::printf("indexToLocFormat %d\n", font.indexToLocFormat);
    std::printf("numGlyphs %u\n", font.numGlyphs);
    std::printf("hhea %d %d %d %u\n", font.ascender, font.descender, font.lineGap, font.numberOfHMetrics);
    printName("0", font.legalNotice);
    printName("1", font.familyName);
    printName("2", font.subfamilyName);
    printName("3", font.uniqueName);
    printName("4", font.fullName);
    printName("5", font.versionString);

    for (uint32_t g = 0; g < font.numGlyphs; ++g) {
        const auto gi = static_cast<uint16_t>(g);
        const GLYPH& glyph = font.glyphs[g];
        std::printf("glyph %u contours %d box %d %d %d %d advance %u lsb %d rsb %d\n", g, font.NumContours(gi),
                    font.GlyphXMin(gi), font.GlyphYMin(gi), font.GlyphXMax(gi), font.GlyphYMax(gi),
                    glyph.advanceWidth, glyph.leftSideBearing, glyph.rightSideBearing);
        for (int c = 0; c < font.NumContours(gi); ++c) {
            const auto ci = static_cast<uint16_t>(c);
            for (uint32_t p = 0; p < font.NumPoints(gi, ci); ++p) {
                const auto pi = static_cast<uint16_t>(p);
                std::printf("point %u %d %u %.9g %.9g %s\n", g, c, p, font.PointX(gi, ci, pi), font.PointY(gi, ci, pi),
                            pointTypeName(font.PointType(gi, ci, pi)));
            }
        }
    }
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        const uint16_t glyph = font.getGlyphIndex(static_cast<uint16_t>(code));
        if (glyph != 0) std::printf("cmap %u %u\n", code, glyph);
    }
    // Each pair as stored, and what a lookup of it answers.
    for (const KERNPAIR& pair : font.kernPairs)
        std::printf("kern %u %u %d %d\n", pair.left, pair.right, pair.value, font.Kerning(pair.left, pair.right));
    return 0;
}
