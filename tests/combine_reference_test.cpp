// The program's hole joining against the literal one in support/reference_combine: both must
// choose the same bridge, so that the joined boundary, and with it the faces, come out the same.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "build.h"
#include "polygon.h"
#include "support/font_cases.h"
#include "support/font_contours.h"
#include "support/reference_combine.h"
#include "truetype.h"

namespace {

// Empty when POLYGON::Combine joins `hole` into `outline` exactly as the reference does.
std::string Disagreement(const POLYGON& outline, const POLYGON& hole) {
    POLYGON joined = outline;
    joined.Combine(hole);
    const std::vector<VECTOR> expected = ReferenceCombine(outline.vertices, hole.vertices);
    if (joined.vertices.size() != expected.size()) return "a different number of points";
    if (std::memcmp(joined.vertices.data(), expected.data(), expected.size() * sizeof(VECTOR)))
        return "different points";
    if (joined.orientation != outline.orientation) return "a changed orientation";
    return "";
}

std::vector<VECTOR> Ring(double cx, double cy, double r, int points, bool clockwise) {
    std::vector<VECTOR> ring;
    for (int i = 0; i < points; ++i) {
        const double angle = (clockwise ? -2 : 2) * 3.14159265358979323846 * i / points;
        ring.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle), 0.1});
    }
    return ring;
}

// The boundary of the square [lo, hi]² through every integer point, clockwise or not: many
// pairs of two such squares lie at exactly the same distance, so the tie rule decides.
std::vector<VECTOR> LatticeSquare(int lo, int hi, bool clockwise) {
    std::vector<VECTOR> square;
    for (int y = lo; y < hi; ++y) square.push_back({double(lo), double(y), 0});
    for (int x = lo; x < hi; ++x) square.push_back({double(x), double(hi), 0});
    for (int y = hi; y > lo; --y) square.push_back({double(hi), double(y), 0});
    for (int x = hi; x > lo; --x) square.push_back({double(x), double(lo), 0});
    if (!clockwise) return std::vector<VECTOR>(square.rbegin(), square.rend());
    return square;
}

TEST(CombineMatchesReference, HandMadeOutlinesAndHoles) {
    struct Case {
        const char* name;
        std::vector<VECTOR> outline, hole;
    };
    std::vector<VECTOR> touching = LatticeSquare(0, 30, true);
    std::vector<VECTOR> inner = LatticeSquare(0, 10, false);
    const Case cases[] = {
        {"small square and hole", LatticeSquare(0, 4, true), LatticeSquare(1, 3, false)},
        {"lattice squares with many ties", LatticeSquare(0, 40, true), LatticeSquare(10, 30, false)},
        {"off-centre lattice hole", LatticeSquare(0, 40, true), LatticeSquare(3, 25, false)},
        {"hole touching the outline", touching, inner},
        {"concentric rings", Ring(0.5, 0.5, 0.4, 300, true), Ring(0.5, 0.5, 0.2, 200, false)},
        {"ring far along the line", Ring(2500.3, 0.2, 0.4, 500, true),
         Ring(2500.35, 0.25, 0.01, 90, false)},
        {"hole outside the outline", Ring(0, 0, 1, 100, true), Ring(5, 5, 1, 100, false)},
        {"all hole points equal", Ring(0, 0, 1, 100, true), std::vector<VECTOR>(80, {0.25, 0, 0.1})},
        // From the second outline point four hole points lie at exactly the same distance, below
        // the first point's best: the earliest of them in hole order, (-10, 0), is the bridge.
        {"tie among the hole points of one outline point", {{0, 30, 0}, {0, 0, 0}, {30, 30, 0}},
         LatticeSquare(-10, 10, true)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Disagreement(POLYGON(std::vector<VECTOR>(c.outline)),
                               POLYGON(std::vector<VECTOR>(c.hole))),
                  "")
            << c.name;
    }
}

// Every glyph of a real font at one resolution: each hole joined into each outline in turn, as
// the face builder joins several holes into one outline, placed along x as in a long string.
class CombineMatchesReferenceOnFont
    : public ::testing::TestWithParam<FontAndResolution> {};

TEST_P(CombineMatchesReferenceOnFont, EveryGlyph) {
    const std::string path = std::string("/usr/share/fonts/truetype/") + std::get<0>(GetParam());
    const uint16_t resolution = std::get<1>(GetParam());
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
    TTFont font(path, std::string(), MS);
    ASSERT_TRUE(font.status == ERR_NONE || font.status == ERR_NO_KERNING) << path;
    int mismatches = 0;
    for (uint32_t glyph = 0; glyph < font.numGlyphs; ++glyph) {
        const int16_t contours = font.NumContours(static_cast<uint16_t>(glyph));
        if (contours < 2) continue;
        const VECTOR pen(0.61 * (glyph % 97) - 30, -0.35, 0);
        std::vector<POLYGON> polygons(static_cast<size_t>(contours));
        for (int16_t c = 0; c < contours; ++c) {
            PolygonizeFontContour(font, static_cast<uint16_t>(glyph), static_cast<uint16_t>(c),
                                  resolution, 0.1, polygons[static_cast<size_t>(c)]);
            polygons[static_cast<size_t>(c)].Translate(pen);
        }
        for (const POLYGON& outline : polygons) {
            if (outline.orientation != 0 || outline.vertices.empty()) continue;
            POLYGON joined = outline;
            for (const POLYGON& hole : polygons) {
                if (hole.orientation != 1 || hole.vertices.empty()) continue;
                const std::string why = Disagreement(joined, hole);
                if (!why.empty() && ++mismatches <= 5)
                    ADD_FAILURE() << "glyph " << glyph << ": " << why;
                joined.Combine(hole);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, CombineMatchesReferenceOnFont, ReferenceFontCases(),
                         FontAndResolutionName);

}  // namespace
