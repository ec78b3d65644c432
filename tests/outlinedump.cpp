// outlinedump: loads a TrueType font and prints every contour of every glyph as the polygonizer
// flattens it at a given resolution, so that another font decoder can check the walk over the
// points (tests/compare_outlines_with_fonttools.py does that with fontTools).
//
// Usage: outlinedump FONTFILE RESOLUTION
// Output: "unitsPerEm U", then per contour "contour GLYPH INDEX COUNT" and COUNT lines "X Y" in em
// units, printed with 17 significant digits.
#include <cstdio>
#include <cstdlib>

#include "build.h"
#include "support/font_contours.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: outlinedump FONTFILE RESOLUTION\n");
        return 2;
    }
    TTFont font(argv[1], "", MS);
    if (font.status != ERR_NONE) {
        std::fprintf(stderr, "outlinedump: cannot load %s (status %d)\n", argv[1], font.status);
        return 1;
    }
    const uint16_t resolution = static_cast<uint16_t>(std::atoi(argv[2]));
    std::printf("unitsPerEm %d\n", font.unitsPerEm);
    for (uint32_t glyph = 0; glyph < font.numGlyphs; ++glyph) {
        const int16_t contours = font.NumContours(static_cast<uint16_t>(glyph));
        for (int16_t contour = 0; contour < contours; ++contour) {
            POLYGON polygon;
            PolygonizeFontContour(font, static_cast<uint16_t>(glyph),
                                  static_cast<uint16_t>(contour), resolution, 0.0, polygon);
            std::printf("contour %u %d %ld\n", glyph, contour, polygon.numpoints());
            for (const VECTOR& v : polygon.vertices) std::printf("%.17g %.17g\n", v.x, v.y);
        }
    }
    return 0;
}
