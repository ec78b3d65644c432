// fillcheck: builds characters of a font as single glyphs at the origin and prints one line per
// character: its code, the builder's status, 1 when it kept its walls only, the number of edges of
// the solid not shared by exactly two triangles, the area that the front face and the front bevel
// cover seen from the front (em^2), and how many pairs of their triangles overlap seen from the
// front. compare_fill_with_reference.py checks these figures.
//
// Usage: fillcheck FONTFILE CODE [CODE ...] -- [OPTION-WORD ...]
#include <algorithm>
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

// Whether the interiors of two triangles seen from the front overlap by more than a billionth of
// an em: no edge direction of either separates them. Triangles that only share an edge or a
// corner do not overlap.
bool overlap(const TRIANGLE& s, const TRIANGLE& t) {
    const VECTOR a[3] = {s.vertex1, s.vertex2, s.vertex3};
    const VECTOR b[3] = {t.vertex1, t.vertex2, t.vertex3};
    for (const VECTOR* p : {a, b}) {
        for (int k = 0; k < 3; ++k) {
            const double nx = p[(k + 1) % 3].y - p[k].y;
            const double ny = p[k].x - p[(k + 1) % 3].x;
            double minA = 0, maxA = 0, minB = 0, maxB = 0;
            for (int m = 0; m < 3; ++m) {
                const double u = nx * a[m].x + ny * a[m].y;
                const double v = nx * b[m].x + ny * b[m].y;
                minA = m == 0 ? u : std::min(minA, u);
                maxA = m == 0 ? u : std::max(maxA, u);
                minB = m == 0 ? v : std::min(minB, v);
                maxB = m == 0 ? v : std::max(maxB, v);
            }
            // Points on one line come out of the products a rounding apart: what overlaps by
            // less than a billionth of an em only touches.
            const double slack = 1e-9 * std::hypot(nx, ny);
            if (maxA <= minB + slack || maxB <= minA + slack) return false;
        }
    }
    return true;
}

// The pairs of triangles of the lists whose interiors overlap seen from the front.
size_t overlappingPairs(const std::vector<const TRIANGLELIST*>& lists) {
    std::vector<TRIANGLE> triangles;
    for (const TRIANGLELIST* list : lists) {
        for (const TRIANGLE& t : meshcheck::Triangles(*list)) {
            const VECTOR u = t.vertex2 - t.vertex1;
            const VECTOR v = t.vertex3 - t.vertex1;
            if (u.x * v.y - u.y * v.x != 0) triangles.push_back(t);
        }
    }
    const auto minX = [](const TRIANGLE& t) {
        return std::min({t.vertex1.x, t.vertex2.x, t.vertex3.x});
    };
    const auto maxX = [](const TRIANGLE& t) {
        return std::max({t.vertex1.x, t.vertex2.x, t.vertex3.x});
    };
    std::sort(triangles.begin(), triangles.end(),
              [&](const TRIANGLE& s, const TRIANGLE& t) { return minX(s) < minX(t); });
    size_t pairs = 0;
    for (size_t i = 0; i < triangles.size(); ++i) {
        const double right = maxX(triangles[i]);
        for (size_t j = i + 1; j < triangles.size() && minX(triangles[j]) < right; ++j) {
            if (overlap(triangles[i], triangles[j])) ++pairs;
        }
    }
    return pairs;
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
        std::printf("%u %u %d %zu %.12g %zu\n", code, status, report.facesDropped ? 1 : 0, open,
                    coveredArea(lists[0]) + coveredArea(lists[2]),
                    overlappingPairs({&lists[0], &lists[2]}));
    }
    return 0;
}
