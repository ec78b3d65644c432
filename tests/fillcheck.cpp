// fillcheck: builds characters of a font as single glyphs at the origin and prints one line per
// character: its code, the builder's status, 1 when it kept its walls only, the number of edges of
// the solid not shared by exactly two triangles, and the area that the front face and the front
// bevel cover seen from the front (em^2). compare_fill_with_reference.py checks these figures.
//
// Usage: fillcheck FONTFILE CODE [CODE ...] -- [OPTION-WORD ...]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "build.h"
#include "parse.h"
#include "support/font_contours.h"
#include "support/mesh_check.h"
#include "truetype.h"

namespace {

double coveredArea(const TRIANGLELIST& list) {
    double area = 0;
    for (const TRIANGLE& t : meshcheck::Triangles(list)) {
        const VECTOR u = t.vertex2 - t.vertex1;
        const VECTOR v = t.vertex3 - t.vertex1;
        area += std::fabs(u.x * v.y - u.y * v.x) / 2;
    }
    return area;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<uint16_t> codes;
    int i = 2;
    for (; i < argc && std::string(argv[i]) != "--"; ++i) {
        codes.push_back(static_cast<uint16_t>(std::strtol(argv[i], nullptr, 10)));
    }
    if (argc < 2 || codes.empty() || i >= argc) {
        std::fprintf(stderr, "usage: fillcheck FONTFILE CODE [CODE ...] -- [WORD ...]\n");
        return 2;
    }
    std::vector<std::string> words(argv + i + 1, argv + argc);
    AmbrelOptions options;
    int errorCode = 0, errorIndex = 0;
    if (!ParseOptions(words, options, errorCode, errorIndex)) {
        std::fprintf(stderr, "bad option word %d\n", errorIndex);
        return 2;
    }
    options.verbose = 0;
    TTFont font(argv[1], "", MS);
    if (font.status != ERR_NONE) {
        std::fprintf(stderr, "font status %u\n", font.status);
        return 1;
    }
    for (uint16_t code : codes) {
        TRIANGLELIST lists[5];
        GlyphReport report;
        const std::vector<POLYGON> contours =
            GlyphContours(font, font.getGlyphIndex(code), options.resolution);
        const uint16_t status = CreateGlyph(contours, options, VECTOR(), lists[0], lists[1],
                                            lists[2], lists[3], lists[4], report);
        const size_t open =
            meshcheck::UnpairedEdges({&lists[0], &lists[1], &lists[2], &lists[3], &lists[4]})
                .size();
        std::printf("%u %u %d %zu %.12g\n", code, status, report.facesDropped ? 1 : 0, open,
                    coveredArea(lists[0]) + coveredArea(lists[2]));
    }
    return 0;
}
