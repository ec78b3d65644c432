#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fill_region.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

POLYGON Contour(const Points& points) {
    std::vector<VECTOR> v;
    for (const auto& p : points) v.push_back(VECTOR(p.first, p.second, 0.25));
    return POLYGON(std::move(v));
}

// A clockwise axis-aligned rectangle (an outline) or, reversed, a counter-clockwise one (a hole).
Points Box(double x0, double y0, double x1, double y1, bool clockwise = true) {
    if (clockwise) return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

double SignedArea(const POLYGON& p) {
    double sum = 0;
    const size_t n = p.vertices.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        sum += p.vertices[j].x * p.vertices[i].y - p.vertices[i].x * p.vertices[j].y;
    }
    return sum / 2;
}

// The area a region fills: outlines run clockwise (negative signed area), holes the other way.
double FilledArea(const std::vector<POLYGON>& region) {
    double area = 0;
    for (const POLYGON& p : region) area -= SignedArea(p);
    return area;
}

struct GlyphCase {
    const char* name;
    std::vector<Points> contours;
    uint16_t defect;    // what the cleanness test finds
    double nonzero;     // the area filled under the non-zero rule
    double evenodd;     // and under the even-odd rule
};

const std::vector<GlyphCase>& Cases() {
    static const std::vector<GlyphCase> cases = {
        {"clean ring", {Box(0, 0, 3, 3), Box(1, 1, 2, 2, false)}, DEFECT_NONE, 8, 8},
        {"clean island in a hole",
         {Box(0, 0, 5, 5), Box(1, 1, 4, 4, false), Box(2, 2, 3, 3)},
         DEFECT_NONE, 17, 17},
        {"two overlapping squares", {Box(0, 0, 2, 2), Box(1, 1, 3, 3)}, DEFECT_CONTACT, 7, 6},
        {"figure eight", {{{0, 0}, {0, 2}, {2, 0}, {2, 2}}}, DEFECT_SELF_CONTACT, 2, 2},
        {"reversed ring", {Box(0, 0, 3, 3, false), Box(1, 1, 2, 2, true)}, DEFECT_WINDING, 8, 8},
        {"ring with a repeated point",
         {{{0, 0}, {0, 3}, {3, 3}, {3, 3}, {3, 0}}, Box(1, 1, 2, 2, false)},
         DEFECT_REPEATED_POINT, 8, 8},
        {"hole touching its outline in one point",
         {Box(0, 0, 4, 4), {{2, 0}, {3, 1}, {2, 2}, {1, 1}}},
         DEFECT_CONTACT, 14, 14},
        {"corner squares touching", {Box(0, 0, 1, 1), Box(1, 1, 2, 2)}, DEFECT_CONTACT, 2, 2},
        {"zero-area contour on the outline",
         {Box(0, 0, 2, 2), {{2, 1}, {3, 1}, {2, 1}}},
         DEFECT_REPEATED_POINT, 4, 4},
        {"flat contour", {Box(0, 0, 2, 2), {{3, 1}, {4, 1}, {5, 1}}}, DEFECT_SELF_CONTACT, 4, 4},
        {"two-point contour", {Box(0, 0, 2, 2), {{3, 1}, {4, 1}}}, DEFECT_ZERO_AREA, 4, 4},
        {"contour without points", {Box(0, 0, 2, 2), {}}, DEFECT_NONE, 4, 4},
        {"stroke crossing the bar between two counters",
         {Box(0, 0, 4, 6), Box(1, 1, 3, 2.5, false), Box(1, 3.5, 3, 5, false),
          Box(1.75, 0.5, 2.25, 5.5)},
         DEFECT_CONTACT, 19.5, 18.5},
        {"doubled outline", {Box(0, 0, 2, 2), Box(0, 0, 2, 2)}, DEFECT_CONTACT, 4, 0},
    };
    return cases;
}

TEST(FillRegion, FindsTheFirstDefectOfEachGlyph) {
    for (const GlyphCase& c : Cases()) {
        std::vector<POLYGON> contours;
        for (const Points& p : c.contours) contours.push_back(Contour(p));
        EXPECT_EQ(DefectName(FindContourDefect(contours).kind), std::string(DefectName(c.defect)))
            << c.name;
    }
}

TEST(FillRegion, FillsTheAreaOfEachRuleWithCleanLoops) {
    for (const GlyphCase& c : Cases()) {
        std::vector<POLYGON> contours;
        for (const Points& p : c.contours) contours.push_back(Contour(p));
        for (uint16_t rule : {NONZERO, EVENODD}) {
            SCOPED_TRACE(std::string(c.name) + (rule == NONZERO ? " nonzero" : " evenodd"));
            std::vector<POLYGON> region;
            ASSERT_TRUE(FillContours(contours, rule, region));
            const ContourDefect d = FindContourDefect(region);
            EXPECT_EQ(d.kind, DEFECT_NONE) << DefectName(d.kind) << " in loop " << d.contour;
            // Pinch points move by about 1e-6 em, which costs about that much area per unit of
            // the edges beside them.
            EXPECT_NEAR(FilledArea(region), rule == NONZERO ? c.nonzero : c.evenodd, 1e-5);
            for (const POLYGON& loop : region) {
                EXPECT_EQ(loop.orientation, SignedArea(loop) >= 0 ? 1 : 0);
                for (const VECTOR& v : loop.vertices) EXPECT_EQ(v.z, 0.25);
            }
        }
    }
}

TEST(FillRegion, KeepsTheContoursExactCoordinates) {
    // Points off the grid by less than a grid unit come back exactly as they went in.
    const double t = 1.0 / 3.0;
    std::vector<POLYGON> contours = {Contour({{0, 0}, {0, 2 * t}, {2 * t, 2 * t}, {2 * t, 0}}),
                                     Contour({{t, t}, {t, 3 * t}, {3 * t, 3 * t}, {3 * t, t}})};
    std::vector<POLYGON> region;
    ASSERT_TRUE(FillContours(contours, NONZERO, region));
    ASSERT_EQ(region.size(), 1u);
    int kept = 0;
    for (const VECTOR& v : region[0].vertices) {
        for (const POLYGON& c : contours) {
            for (const VECTOR& w : c.vertices) kept += v.x == w.x && v.y == w.y;
        }
    }
    // Six corners of the union are contour corners; the two crossings are new.
    EXPECT_EQ(region[0].vertices.size(), 8u);
    EXPECT_EQ(kept, 6);
}

TEST(FillRegion, ZeroAreaPartsVanishAndFarPointsFail) {
    std::vector<POLYGON> region;
    ASSERT_TRUE(FillContours({Contour({{0, 0}, {1, 1}, {2, 2}})}, NONZERO, region));
    EXPECT_TRUE(region.empty());
    EXPECT_FALSE(FillContours({Contour({{0, 0}, {0, 1e7}, {1, 0}})}, NONZERO, region));
    EXPECT_EQ(FindContourDefect({Contour({{0, 0}, {0, 1e7}, {1, 0}})}).kind, DEFECT_OUT_OF_RANGE);
    EXPECT_EQ(FindContourDefect({}).kind, DEFECT_NONE);
}

}  // namespace
