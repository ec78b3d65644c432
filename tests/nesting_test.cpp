// FindNesting against the plain matrix of support/reference_nesting: holders, direct holes and
// face flags must agree exactly, since the faces and the exact bevels depend on each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ambrel.h"
#include "nesting.h"
#include "support/font_cases.h"
#include "support/font_contours.h"
#include "support/polygon_cases.h"
#include "support/reference_nesting.h"
#include "truetype.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kPi = 3.14159265358979323846;

std::string Ids(const std::vector<uint32_t>& ids) {
    std::ostringstream out;
    for (uint32_t id : ids) out << ' ' << id;
    return out.str();
}

// Empty when the fast and the plain nesting agree, otherwise what differs first.
std::string Disagreement(const std::vector<POLYGON>& polygons) {
    const Nesting fast = FindNesting(polygons);
    const Nesting plain = ReferenceNesting(polygons);
    std::ostringstream why;
    for (size_t i = 0; i < polygons.size(); ++i) {
        if (fast.holders[i] != plain.holders[i]) {
            why << "holders of " << i << ":" << Ids(fast.holders[i]) << " instead of"
                << Ids(plain.holders[i]);
            return why.str();
        }
        if (fast.holes[i] != plain.holes[i]) {
            why << "holes of " << i << ":" << Ids(fast.holes[i]) << " instead of"
                << Ids(plain.holes[i]);
            return why.str();
        }
        if (fast.face[i] != plain.face[i]) {
            why << "face flag of " << i << ": " << int(fast.face[i]);
            return why.str();
        }
    }
    if (fast.holders.size() != polygons.size() || fast.holes.size() != polygons.size() ||
        fast.face.size() != polygons.size())
        return "result sizes differ from the polygon count";
    return "";
}

POLYGON FromPoints(std::vector<VECTOR> points) { return POLYGON(std::move(points)); }

// A square of half-side h around (cx, cy), clockwise (an outline) or counter-clockwise.
POLYGON Square(double cx, double cy, double h, bool clockwise) {
    std::vector<VECTOR> p = {{cx - h, cy - h, 0}, {cx + h, cy - h, 0}, {cx + h, cy + h, 0},
                             {cx - h, cy + h, 0}};
    if (clockwise) std::swap(p[1], p[3]);
    return FromPoints(p);
}

// A circle of `points` points, radius r around (cx, cy), starting at angle `start`.
POLYGON Circle(double cx, double cy, double r, int points, bool clockwise, double start = 0) {
    std::vector<VECTOR> p;
    for (int i = 0; i < points; ++i) {
        const double a = start + (clockwise ? -1 : 1) * 2 * kPi * i / points;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0});
    }
    return FromPoints(p);
}

// `count` nested squares, alternately outlines and holes, listed in the order `order` gives
// (indices into the nesting from the outermost).
std::vector<POLYGON> NestedSquares(const std::vector<int>& order) {
    std::vector<POLYGON> polygons;
    for (int depth : order) polygons.push_back(Square(0, 0, 1000.0 - depth, depth % 2 == 0));
    return polygons;
}

std::vector<int> Sequence(int count) {
    std::vector<int> order;
    for (int i = 0; i < count; ++i) order.push_back(i);
    return order;
}

// Stars of random size and place, many of them crossing one another.
std::vector<POLYGON> RandomStars(unsigned seed, int count, int spikes) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<POLYGON> polygons;
    for (int s = 0; s < count; ++s) {
        const double cx = unit(random) * 10, cy = unit(random) * 10;
        const double outer = 0.5 + unit(random) * 4, inner = outer * (0.1 + 0.8 * unit(random));
        const bool clockwise = unit(random) < 0.5;
        std::vector<VECTOR> p;
        for (int i = 0; i < 2 * spikes; ++i) {
            const double a = (clockwise ? -1 : 1) * kPi * i / spikes + unit(random) * 0.2;
            const double r = i % 2 == 0 ? outer : inner;
            p.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0});
        }
        polygons.push_back(FromPoints(p));
    }
    return polygons;
}

struct CraftedCase {
    const char* name;
    std::vector<POLYGON> polygons;
};

std::vector<CraftedCase> CraftedCases() {
    std::vector<CraftedCase> cases;
    cases.push_back({"nested squares, outermost first", NestedSquares(Sequence(60))});
    std::vector<int> reversed = Sequence(60);
    std::reverse(reversed.begin(), reversed.end());
    cases.push_back({"nested squares, innermost first", NestedSquares(reversed)});
    std::vector<int> shuffled = Sequence(60);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    cases.push_back({"nested squares, shuffled", NestedSquares(shuffled)});
    // Two outlines in a row with no hole between: the hole belongs to the inner one only.
    cases.push_back({"outline in outline", {Square(0, 0, 10, true), Square(0, 0, 8, true),
                                            Square(0, 0, 5, false)}});
    cases.push_back({"inner outline listed first", {Square(0, 0, 8, true), Square(0, 0, 10, true),
                                                    Square(0, 0, 5, false)}});
    // Each square twice: the first points lie on each other's corners, inside both.
    std::vector<POLYGON> twice;
    for (int depth = 0; depth < 12; ++depth) {
        twice.push_back(Square(0, 0, 100.0 - depth, depth % 2 == 0));
        twice.push_back(Square(0, 0, 100.0 - depth, depth % 2 == 0));
    }
    cases.push_back({"duplicated nesting", twice});
    cases.push_back({"crossing squares", {Square(0, 0, 10, true), Square(5, 5, 10, true),
                                          Square(2, 2, 3, false), Square(8, 8, 3, false),
                                          Square(4, 4, 1, false), Square(-5, 5, 10, false)}});
    // Points on edges, on corners and at the same height as corners.
    cases.push_back({"touching", {Square(0, 0, 10, true), Square(10, 0, 10, false),
                                  Square(0, 10, 10, false), Square(20, 20, 10, true),
                                  Square(0, 0, 10, false), Square(-10, -10, 0.5, false)}});
    cases.push_back({"too few points and level polygons",
                     {Square(0, 0, 10, true), FromPoints({{0, 0, 0}}),
                      FromPoints({{0, 0, 0}, {1, 1, 0}}), FromPoints({}),
                      FromPoints({{-5, 1, 0}, {5, 1, 0}, {0, 1, 0}}),
                      FromPoints({{-1, -1, 0}, {1, -1, 0}, {0, -1, 0}}), Square(0, 0, 5, false)}});
    // Winding other than 0 or 1 is neither an outline nor a hole.
    cases.push_back({"odd orientation values",
                     {WithOrientation(Square(0, 0, 10, true).vertices, 2), Square(0, 0, 8, false),
                      WithOrientation(Square(0, 0, 6, false).vertices, -1), Square(0, 0, 4, true)}});
    std::vector<POLYGON> odd = {Square(0, 0, 10, true), Square(0, 0, 5, false),
                                Square(0, 0, 3, true), Square(0, 0, 1, false)};
    odd[1].vertices[0] = {kNaN, 0, 0};
    odd[2].vertices[2].x = kInf;
    odd[3].vertices[1].y = -kInf;
    odd.push_back(FromPoints({{-kInf, 0, 0}, {1, 1, 0}, {1, -1, 0}}));
    odd.push_back(FromPoints({{0, kNaN, 0}, {1, 1, 0}, {1, -1, 0}}));
    odd.push_back(FromPoints({{-kInf, 0.5, 0}, {2, 2, 0}, {2, -2, 0}}));
    odd.push_back(Square(0, 0, 2, false));
    odd.back().vertices[0].y = kInf;
    cases.push_back({"points that are not finite", odd});
    std::vector<POLYGON> huge = {Square(0, 0, 1e305, true), Square(0, 0, 1e300, false),
                                 Square(0, 0, 1e-310, true), Square(0, 0, 1e-311, false),
                                 Square(1e-310, 0, 3e-311, false)};
    cases.push_back({"huge and tiny coordinates", huge});
    cases.push_back({"random stars", RandomStars(1, 80, 12)});
    cases.push_back({"random stars of many spikes", RandomStars(2, 30, 60)});
    std::vector<POLYGON> circles;
    for (int i = 0; i < 12; ++i) circles.push_back(Circle(0, 0, 10.0 - 0.7 * i, 2000, i % 2 == 0, 0.01 * i));
    for (int i = 0; i < 6; ++i) circles.push_back(Circle(3 * std::cos(i), 3 * std::sin(i), 1.3, 500, i % 3 == 0));
    // A first point exactly at a vertex height of the next circle.
    circles.push_back(Circle(0, 0, 9.3, 2000, false, 0.01));
    cases.push_back({"many-point circles", circles});
    return cases;
}

TEST(FindNesting, AgreesWithThePlainMatrixOnCraftedContours) {
    for (const CraftedCase& c : CraftedCases()) {
        EXPECT_EQ(Disagreement(c.polygons), "") << c.name;
    }
}

// What the fast nesting is for: the face builder's results on deep nestings.
TEST(FindNesting, ReadsTheDirectHolesOffTheTree) {
    const Nesting nesting = FindNesting(NestedSquares(Sequence(6)));
    EXPECT_EQ(nesting.holes[0], (std::vector<uint32_t>{1}));
    EXPECT_EQ(nesting.holes[2], (std::vector<uint32_t>{3}));
    EXPECT_EQ(nesting.holes[4], (std::vector<uint32_t>{5}));
    EXPECT_EQ(nesting.holders[5], (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(nesting.face, (std::vector<uint8_t>{1, 0, 1, 0, 1, 0}));
}

class NestingOnFont : public ::testing::TestWithParam<FontAndResolution> {};

// Every glyph's contours as they are and cut back, as the faces and the inset check see them.
TEST_P(NestingOnFont, AgreesWithThePlainMatrixOnEveryGlyph) {
    const std::string path = "/usr/share/fonts/truetype/" + std::get<0>(GetParam());
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
    const uint16_t resolution = std::get<1>(GetParam());
    TTFont font(path, std::string(), MS);
    ASSERT_EQ(font.status, 0);
    size_t compared = 0;
    for (uint32_t g = 0; g < font.numGlyphs; ++g) {
        const int16_t contours = font.NumContours(static_cast<uint16_t>(g));
        if (contours < 2) continue;
        for (double cut : {0.0, 0.03}) {
            std::vector<POLYGON> polygons =
                GlyphContours(font, static_cast<uint16_t>(g), resolution);
            for (POLYGON& polygon : polygons) polygon.Shrink(cut);
            const std::string why = Disagreement(polygons);
            ASSERT_EQ(why, "") << "glyph " << g << ", cut " << cut;
            ++compared;
        }
    }
    EXPECT_GT(compared, 100u);
}

INSTANTIATE_TEST_SUITE_P(ReferenceFonts, NestingOnFont, ReferenceFontCases(),
                         FontAndResolutionName);

}  // namespace
