// The program's ear clipper against the literal one in support/reference_triangulate: both must
// cut every polygon into the same triangles, in the same order, with the same status, since the
// output file depends on each of them.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "polygon.h"
#include "support/font_cases.h"
#include "support/face_polygons.h"
#include "support/polygon_cases.h"
#include "support/reference_triangulate.h"
#include "truetype.h"

namespace {

bool SameBits(const VECTOR& p, const VECTOR& q) {
    return std::memcmp(&p, &q, sizeof(VECTOR)) == 0;
}

// Empty when both clippers agree on `polygon`, otherwise what differs first.
std::string Disagreement(const POLYGON& polygon) {
    TRIANGLELIST fast, reference;
    const uint16_t fastStatus = polygon.Triangulate(fast, nullptr);
    const uint16_t referenceStatus = ReferenceTriangulate(polygon, reference);
    std::ostringstream why;
    if (fastStatus != referenceStatus)
        why << "status " << fastStatus << " instead of " << referenceStatus << "; ";
    if (fast.count != reference.count)
        why << fast.count << " triangles instead of " << reference.count << "; ";
    const TRIANGLENODE* f = fast.first.get();
    const TRIANGLENODE* r = reference.first.get();
    for (int32_t i = 0; f && r; ++i, f = f->next.get(), r = r->next.get()) {
        const TRIANGLE& a = *f->triangle;
        const TRIANGLE& b = *r->triangle;
        if (!SameBits(a.vertex1, b.vertex1) || !SameBits(a.vertex2, b.vertex2) ||
            !SameBits(a.vertex3, b.vertex3) || !SameBits(a.normal1, b.normal1) ||
            !SameBits(a.normal2, b.normal2) || !SameBits(a.normal3, b.normal3)) {
            why << "triangle " << i << " differs";
            break;
        }
    }
    return why.str();
}

POLYGON Polygon(std::vector<VECTOR> points) { return POLYGON(std::move(points)); }

// Points on a circle of radius r around (cx, cy), clockwise from angle 0.
std::vector<VECTOR> Circle(double cx, double cy, double r, int points) {
    std::vector<VECTOR> circle;
    for (int i = 0; i < points; ++i) {
        const double angle = -2 * 3.14159265358979323846 * i / points;
        circle.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle), 0.1});
    }
    return circle;
}

// A clockwise comb: teeth pointing up, so most corners are reflex or blocked at first.
std::vector<VECTOR> Comb(int teeth) {
    std::vector<VECTOR> comb = {{0, 0, 0}};
    for (int i = 0; i < teeth; ++i) {
        comb.push_back({2.0 * i, 3, 0});
        comb.push_back({2.0 * i + 1, 3, 0});
        comb.push_back({2.0 * i + 1, 1, 0});
        comb.push_back({2.0 * i + 2, 1, 0});
    }
    comb.push_back({2.0 * teeth, 0, 0});
    std::vector<VECTOR> clockwise(comb.rbegin(), comb.rend());
    return clockwise;
}

// Shapes where the search order, the tests on the edges and the fallbacks matter: collinear
// runs, repeated points of bridges, slivers, both windings, and polygons that have no ear.
TEST(TriangulateMatchesReference, HandMadePolygons) {
    std::vector<VECTOR> ring = Circle(0.5, 0.5, 0.4, 40);
    std::vector<VECTOR> hole = Circle(0.5, 0.5, 0.2, 24);
    POLYGON annulus = Polygon(ring);
    annulus.Combine(POLYGON(std::vector<VECTOR>(hole.rbegin(), hole.rend())));
    std::vector<VECTOR> sliverFan = {{0, 0, 0}};
    for (int i = 0; i <= 60; ++i) sliverFan.push_back({1e-3 * i, 1 + 1e-9 * i * i, 0});
    sliverFan.push_back({0.06, 0, 0});

    struct Case {
        const char* name;
        POLYGON polygon;
    };
    const Case cases[] = {
        {"clockwise square", Polygon({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}})},
        {"counter-clockwise square", Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})},
        {"square with joined hole",
         Polygon({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0},
                  {1, 1, 0}, {3, 1, 0}, {4, 0, 0}})},
        {"collinear runs on every side",
         Polygon({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}, {2, 0, 0},
                  {1, 0, 0}})},
        {"repeated points", Polygon({{0, 0, 0}, {0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 2, 0},
                                     {2, 0, 0}})},
        {"circle", Polygon(Circle(10.3, -0.35, 0.3, 200))},
        {"annulus joined through a bridge", annulus},
        {"comb", Polygon(Comb(30))},
        {"fan of slivers", Polygon(sliverFan)},
        {"far from the origin", Polygon(Circle(2500.125, 0.7, 0.01, 90))},
        {"winding mismatch", WithOrientation({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, 1)},
        {"self-crossing",
         WithOrientation({{2, 2, 0}, {4, 0, 0}, {3, 0, 0}, {3, 4, 0}, {4, 4, 0}}, 1)},
        {"bow tie", Polygon({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}})},
        {"all points equal", Polygon({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}})},
        {"all points on one line", Polygon({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}})},
    };
    for (const Case& c : cases) EXPECT_EQ(Disagreement(c.polygon), "") << c.name;
}

// Every face polygon of every glyph of a real font at one resolution, as the face builder hands
// it over, placed along x as the characters of a long string are, so that the turn tests see
// realistic rounding. One font and resolution per test, so that they can run side by side.
class TriangulateMatchesReferenceOnFont
    : public ::testing::TestWithParam<FontAndResolution> {};

TEST_P(TriangulateMatchesReferenceOnFont, EveryGlyph) {
    const std::string path = std::string("/usr/share/fonts/truetype/") + std::get<0>(GetParam());
    const uint16_t resolution = std::get<1>(GetParam());
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
    TTFont font(path, std::string(), MS);
    ASSERT_TRUE(font.status == ERR_NONE || font.status == ERR_NO_KERNING) << path;
    int mismatches = 0;
    for (uint32_t glyph = 0; glyph < font.numGlyphs; ++glyph) {
        const VECTOR pen(0.61 * (glyph % 97) - 30, -0.35, 0);
        for (POLYGON& face : FacePolygons(font, static_cast<uint16_t>(glyph), resolution, 0.1)) {
            face.Translate(pen);
            const std::string why = Disagreement(face);
            if (why.empty()) continue;
            if (++mismatches <= 5) ADD_FAILURE() << "glyph " << glyph << ": " << why;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TriangulateMatchesReferenceOnFont, ReferenceFontCases(),
                         FontAndResolutionName);

}  // namespace
