#include "build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "parse.h"
#include "support/font_builder.h"
#include "support/failing_allocation.h"
#include "support/font_contours.h"
#include "support/glyph_file.h"
#include "support/mesh_check.h"
#include "support/triangle_crossing.h"

using fontbuild::Contour;
using fontbuild::FontDef;
using fontbuild::GlyphDef;
using fontbuild::Pt;
using meshcheck::Triangles;

namespace {

// Makes an off-curve control point, the false flag marking it as such. Points written as plain {x,
// y} in the contours below are on the curve.
constexpr Pt off(int16_t x, int16_t y) { return Pt{x, y, false}; }

// A font holding one glyph per entry of `glyphs`, at glyph indices 1, 2, ... (glyph 0 is empty).
TTFont fontOf(const std::vector<std::vector<Contour>>& glyphs, uint16_t unitsPerEm) {
    FontDef definition;
    definition.head.unitsPerEm = unitsPerEm;
    // The empty glyph has to go in first: it takes index 0, so entry i of the argument ends up at
    // glyph index i + 1, which the callers rely on.
    definition.glyphs.push_back(GlyphDef{});
    for (const auto& contours : glyphs) {
        GlyphDef glyph;
        glyph.contours = contours;
        definition.glyphs.push_back(glyph);
    }
    // Only glyph 1 gets a character code. The tests reach the other glyphs by index, so they need
    // no mapping.
    definition.codes = {{'A', 1}};
    return TTFont(definition.build(), 3, 1, 1033);
}

// Squares in font units (1000 per em), clockwise (an outline) or counter-clockwise (a hole).
Contour clockwiseSquare(int16_t lo, int16_t hi) { return {{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}}; }
// Starts at the same corner as clockwiseSquare but goes along x first. With 250 and 750 it visits
// (250,250), (750,250), (750,750), (250,750), which puts the enclosed area on the left of each
// edge.
Contour counterClockwiseSquare(int16_t lo, int16_t hi) {
    return {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
}

// The glyphs of the fixture font used by the face and wall tests.
enum FixtureGlyph : uint16_t {
    kSquare = 1,        // the clockwise unit square (0,0), (0,1), (1,1), (1,0)
    kRing,              // a square with a square hole
    kIsland,            // a square with a hole holding an island
    kNestedOuterFirst,  // outline A, outline B inside A, hole H inside B, in that order
    kNestedInnerFirst,  // B, A, H
    kLoneHole,          // a counter-clockwise square inside nothing
    kTenAndSix,         // contours of 10 and 6 points
    kStraight,          // a square with an extra point in the middle of its first edge
    kRepeatedStart,     // a square whose point list returns to its start twice
    kSliver,            // a square with a two-point contour inside it
    kSpike,             // a contour that doubles back on itself at two points
    kCircle,            // a circle of four on-curve and four off-curve points
    kNoEar,             // a square, then a contour that runs back and forth along one line
    kDottedIsland,      // kIsland with one-point contours before, between and after its own
    kDottedNested,      // kNestedInnerFirst likewise, a two-point contour among the dots
};

const TTFont& fixtureFont() {
    static const TTFont font = fontOf(
        {
            {clockwiseSquare(0, 1000)},
            {clockwiseSquare(0, 1000), counterClockwiseSquare(250, 750)},
            {clockwiseSquare(0, 1000), counterClockwiseSquare(200, 800), clockwiseSquare(400, 600)},
            {clockwiseSquare(0, 1000), clockwiseSquare(200, 800), counterClockwiseSquare(400, 600)},
            {clockwiseSquare(200, 800), clockwiseSquare(0, 1000), counterClockwiseSquare(400, 600)},
            {counterClockwiseSquare(0, 1000)},
            {{{0, 0}, {0, 250}, {0, 500}, {0, 750}, {0, 1000},
              {1000, 1000}, {1000, 750}, {1000, 500}, {1000, 250}, {1000, 0}},
             {{200, 200}, {500, 200}, {800, 200}, {800, 800}, {500, 800}, {200, 800}}},
            {{{0, 0}, {0, 500}, {0, 1000}, {1000, 1000}, {1000, 0}}},
            {{{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}, {0, 0}}},
            {clockwiseSquare(0, 1000), {{300, 300}, {700, 700}}},
            {{{0, 0}, {0, 1000}, {1000, 1000}, {0, 1000}}},
            {{{0, 500}, off(0, 1000), {500, 1000}, off(1000, 1000), {1000, 500}, off(1000, 0),
              {500, 0}, off(0, 0)}},
            {clockwiseSquare(0, 1000), {{2000, 0}, {3000, 0}, {2000, 0}, {3000, 0}}},
            {{{500, 500}}, {{100, 100}}, clockwiseSquare(0, 1000), {{300, 300}},
             counterClockwiseSquare(200, 800), {{500, 500}}, clockwiseSquare(400, 600), {{0, 0}}},
            {{{500, 500}}, clockwiseSquare(200, 800), {{300, 300}, {700, 700}}, clockwiseSquare(0, 1000),
             {{100, 900}}, counterClockwiseSquare(400, 600), {{450, 450}}},
        },
        1000);
    return font;
}

// The initial settings with the triangulator's progress output turned off.
AmbrelOptions quietOptions() {
    AmbrelOptions options;
    options.verbose = 0;
    return options;
}

// Compares exactly, so expected values must be representable or computed with the same rounding as
// the code under test. Since 0.0 == -0.0, a difference in the sign of a zero goes unnoticed here,
// and tests that care about it call std::signbit themselves.
void expectVector(const VECTOR& actual, const VECTOR& expected, const std::string& what) {
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.z, expected.z) << what;
}

// The tolerance of 1e-15 leaves room for the last bits of a normalisation, where a square root and
// a division may round differently from the literal expected value.
void expectNear(const VECTOR& actual, const VECTOR& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-15) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-15) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-15) << what;
}

// The order of the expected normals is the vertex order of the triangle, so a case must know which
// corner each vertex is.
void expectNormals(const TRIANGLE& t, const std::array<VECTOR, 3>& expected,
                   const std::string& what) {
    expectNear(t.normal1, expected[0], what + ", normal1");
    expectNear(t.normal2, expected[1], what + ", normal2");
    expectNear(t.normal3, expected[2], what + ", normal3");
}

// Holds the output of both builders for one glyph. The two statuses are kept apart so that a
// failure in the faces can be told from one in the sides. Use a new object for each build, because
// the lists grow with each call.
struct GlyphMesh {
    TRIANGLELIST frontFaces, backFaces, frontBevels, backBevels, sides;
    uint16_t facesStatus = ERR_NONE;
    uint16_t sidesStatus = ERR_NONE;
};

void buildGlyph(const TTFont& font, uint16_t glyph, const AmbrelOptions& options, GlyphMesh& mesh,
                VECTOR placement = VECTOR()) {
    mesh.facesStatus = CreateFaces(GlyphContours(font, glyph, options.resolution), options,
                                   placement, mesh.frontFaces, mesh.backFaces);
    mesh.sidesStatus = CreateSides(GlyphContours(font, glyph, options.resolution), options,
                                   placement, mesh.frontBevels, mesh.backBevels, mesh.sides);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Quadratic arcs and contour polygonization

TEST(ApproximateQuadraticSpline, StartsAtP0AndWeightsTheMiddle) {
    // The three z values differ so that a result taking z from p1 or p2, or blending it, would
    // show. At t = 0.5, x is 0.25 * 1 + 0.5 * 5 + 0.25 * 13 = 6.
    const VECTOR p0(1, 2, 3), p1(5, 7, 11), p2(13, 17, 19);
    expectVector(ApproximateQuadraticSpline(p0, p1, p2, 0), VECTOR(1, 2, 3), "t = 0");
    // 0.25 p0 + 0.5 p1 + 0.25 p2 in x and y; z is always that of p0.
    expectVector(ApproximateQuadraticSpline(p0, p1, p2, 0.5), VECTOR(6, 8.25, 3), "t = 0.5");
    // a = 0.5625, b = 0.375, c = 0.0625
    expectVector(ApproximateQuadraticSpline(p0, p1, p2, 0.25), VECTOR(3.25, 4.8125, 3),
                 "t = 0.25");
}

namespace {

// One outline with the points expected from it. The resolution is the number of points an arc
// contributes, and a straight line contributes just its start.
struct PolygonizeCase {
    const char* name;
    Contour contour;
    uint16_t resolution;
    std::vector<std::array<double, 2>> expected;  // font units
    // 0 stands for clockwise and 1 for counter-clockwise. A contour that collapses to two points,
    // and so has no area, is expected to give 1.
    int16_t orientation;
};

}  // namespace

TEST(PolygonizeContour, WalksLinesAndArcsInContourOrder) {
    const PolygonizeCase cases[] = {
        {"four on-curve points", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 5,
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 1},
        {"three on-curve points", {{0, 0}, {0, 4}, {4, 0}}, 5, {{0, 0}, {0, 4}, {4, 0}}, 0},
        {"on, off, on, off at resolution 4", {{0, 0}, off(1, 2), {2, 0}, off(1, -2)}, 4,
         {{0, 0}, {0.5, 0.75}, {1, 1}, {1.5, 0.75}, {2, 0}, {1.5, -0.75}, {1, -1}, {0.5, -0.75}},
         0},
        {"last point repeats the first", {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}}, 5,
         {{0, 0}, {0, 4}, {4, 4}, {4, 0}}, 0},
        {"resolution 1 keeps only arc starts", {{0, 0}, off(1, 2), {2, 0}, off(1, -2)}, 1,
         {{0, 0}, {2, 0}}, 1},
        {"resolution 1 with an implied on-curve point", {{0, 0}, off(0, 4), off(4, 4), {4, 0}}, 1,
         {{0, 0}, {2, 4}, {4, 0}}, 0},
        {"resolution 0 drops arcs and their starts", {{0, 0}, {0, 4}, off(2, 6), {4, 4}, {4, 0}},
         0, {{0, 0}, {4, 4}, {4, 0}}, 0},
        {"first point off the curve", {off(2, 6), {4, 4}, {4, 0}, {0, 0}, {0, 4}}, 2,
         {{4, 4}, {4, 0}, {0, 0}, {0, 4}, {2, 5}}, 0},
        {"first two points off the curve", {off(0, 4), off(4, 4), {4, 0}, {0, 0}}, 1,
         {{4, 0}, {0, 0}, {2, 4}}, 0},
        {"no point on the curve", {off(0, 0), off(0, 4), off(4, 4), off(4, 0)}, 1,
         {{2, 0}, {0, 2}, {2, 4}, {4, 2}}, 0},
        {"no point on the curve, resolution 2", {off(0, 0), off(0, 4), off(4, 4), off(4, 0)}, 2,
         {{2, 0}, {0.5, 0.5}, {0, 2}, {0.5, 3.5}, {2, 4}, {3.5, 3.5}, {4, 2}, {3.5, 0.5}}, 0},
    };
    // Four units per em and depth 2: every expected value divides exactly.
    std::vector<std::vector<Contour>> glyphs;
    for (const PolygonizeCase& c : cases) glyphs.push_back({c.contour});
    const TTFont font = fontOf(glyphs, 4);
    ASSERT_EQ(font.status, ERR_NONE);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const PolygonizeCase& c = cases[i];
        POLYGON polygon;
        testing::internal::CaptureStdout();
        PolygonizeFontContour(font, static_cast<uint16_t>(i + 1), 0, c.resolution, 2.0, polygon);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        ASSERT_EQ(polygon.numpoints(), static_cast<long>(c.expected.size())) << c.name;
        for (size_t v = 0; v < c.expected.size(); ++v) {
            expectVector(polygon.vertices[v],
                         VECTOR(c.expected[v][0] / 4, c.expected[v][1] / 4, 0.5),
                         std::string(c.name) + ", vertex " + std::to_string(v));
        }
        EXPECT_EQ(polygon.orientation, c.orientation) << c.name;
    }
}

TEST(PolygonizeContour, LeavesThePolygonAloneWithoutThatContour) {
    const TTFont& font = fixtureFont();
    ASSERT_EQ(font.status, ERR_NONE);
    const struct {
        const char* name;
        uint16_t glyph, contour;
    } cases[] = {
        {"contour index equal to the contour count", kRing, 2},
        {"empty glyph", 0, 0},
        {"glyph index beyond the font", 999, 0},
    };
    for (const auto& c : cases) {
        POLYGON polygon(std::vector<VECTOR>{VECTOR(7, 8, 9)});
        polygon.orientation = 0;
        PolygonizeFontContour(font, c.glyph, c.contour, 5, 0.0, polygon);
        ASSERT_EQ(polygon.numpoints(), 1) << c.name;
        expectVector(polygon.vertices[0], VECTOR(7, 8, 9), c.name);
        EXPECT_EQ(polygon.orientation, 0) << c.name;
    }
}

// No reader produces cubic control points yet, so these contours are built as records.
CONTOUR contourOf(const std::vector<std::array<int16_t, 3>>& points) {
    CONTOUR contour;
    for (const auto& p : points) {
        POINT point;
        point.x = p[0];
        point.y = p[1];
        point.type = static_cast<uint8_t>(p[2]);
        contour.points.push_back(point);
    }
    return contour;
}

TEST(PolygonizeContour, WalksCubicArcsWithTheParameterStepsOfQuadraticOnes) {
    constexpr int16_t ON = ON_CURVE, C = CUBIC_CONTROL;
    const struct {
        const char* name;
        std::vector<std::array<int16_t, 3>> points;
        uint16_t resolution;
        std::vector<std::array<double, 2>> expected;  // font units
        int16_t orientation;
    } cases[] = {
        {"arc between on-curve points", {{0, 0, ON}, {0, 4, C}, {4, 4, C}, {4, 0, ON}}, 2,
         {{0, 0}, {2, 3}, {4, 0}}, 0},
        {"arc at resolution 4", {{0, 0, ON}, {0, 4, C}, {4, 4, C}, {4, 0, ON}}, 4,
         {{0, 0}, {0.625, 2.25}, {2, 3}, {3.375, 2.25}, {4, 0}}, 0},
        {"arc that closes the contour", {{0, 0, ON}, {4, 0, ON}, {4, 4, C}, {0, 4, C}}, 2,
         {{0, 0}, {4, 0}, {2, 3}}, 1},
        {"first point a control point", {{4, 4, C}, {4, 0, ON}, {0, 0, ON}, {0, 4, C}}, 2,
         {{4, 0}, {0, 0}, {2, 3}}, 0},
    };
    for (const auto& c : cases) {
        POLYGON polygon;
        PolygonizeContour(contourOf(c.points), 4, c.resolution, 2.0, polygon);
        ASSERT_EQ(polygon.numpoints(), static_cast<long>(c.expected.size())) << c.name;
        for (size_t v = 0; v < c.expected.size(); ++v) {
            expectVector(polygon.vertices[v],
                         VECTOR(c.expected[v][0] / 4, c.expected[v][1] / 4, 0.5),
                         std::string(c.name) + ", vertex " + std::to_string(v));
        }
        EXPECT_EQ(polygon.orientation, c.orientation) << c.name;
    }
}

TEST(FlattenGlyph, GivesEveryContourInOrderAtDepthZero) {
    constexpr int16_t ON = ON_CURVE;
    GLYPH glyph;
    glyph.numberOfContours = 3;
    glyph.contours = {contourOf({{0, 0, ON}, {0, 8, ON}, {8, 8, ON}, {8, 0, ON}}),
                      contourOf({{2, 2, ON}, {6, 2, ON}, {6, 6, ON}, {2, 6, ON}})};
    std::vector<POLYGON> contours{POLYGON()};
    FlattenGlyph(glyph, 8, 5, contours);
    ASSERT_EQ(contours.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        POLYGON single;
        PolygonizeContour(glyph.contours[i], 8, 5, 0.0, single);
        ASSERT_EQ(contours[i].numpoints(), single.numpoints()) << i;
        for (size_t v = 0; v < single.vertices.size(); ++v) {
            expectVector(contours[i].vertices[v], single.vertices[v],
                         "contour " + std::to_string(i));
        }
        EXPECT_EQ(contours[i].orientation, single.orientation) << i;
    }
    EXPECT_EQ(contours[0].orientation, 0);
    EXPECT_EQ(contours[1].orientation, 1);
    // A contour the record lacks is empty, as an empty contour is.
    EXPECT_EQ(contours[2].numpoints(), 0);
    EXPECT_EQ(contours[2].orientation, 1);

    for (int16_t count : {0, -1}) {
        glyph.numberOfContours = count;
        FlattenGlyph(glyph, 8, 5, contours);
        EXPECT_TRUE(contours.empty()) << count;
    }
}

// ---------------------------------------------------------------------------------------------
// Front and back faces

TEST(CreateFaces, PutsTheFacesInThePlanesOfZpos) {
    const TTFont& font = fixtureFont();
    const struct {
        uint16_t zpos;
        double zFront, zBack;
    } cases[] = {{BACK, 0.2, 0}, {CENTER, 0.1, -0.1}, {FRONT, 0, -0.2}, {LEFT, 0, -0.2}};
    for (const auto& c : cases) {
        AmbrelOptions options = quietOptions();
        options.zPosition = c.zpos;
        TRIANGLELIST front, back;
        // The offset's z has no effect.
        ASSERT_EQ(CreateFaces(GlyphContours(font, kSquare, options.resolution), options,
                              VECTOR(2, 3, 9), front, back),
                  ERR_NONE);
        for (const auto& [list, z] : {std::make_pair(&front, c.zFront), std::make_pair(&back, c.zBack)}) {
            const std::vector<TRIANGLE> t = Triangles(*list);
            ASSERT_EQ(t.size(), 2u) << "zpos " << c.zpos;
            // The square's two ears, (P3, P0, P1) and (P1, P2, P3), moved by the offset.
            const std::string what = "zpos " + std::to_string(c.zpos);
            expectVector(t[0].vertex1, VECTOR(3, 3, z), what);
            expectVector(t[0].vertex2, VECTOR(2, 3, z), what);
            expectVector(t[0].vertex3, VECTOR(2, 4, z), what);
            expectVector(t[1].vertex1, VECTOR(2, 4, z), what);
            expectVector(t[1].vertex2, VECTOR(3, 4, z), what);
            expectVector(t[1].vertex3, VECTOR(3, 3, z), what);
            for (const TRIANGLE& triangle : t) {
                expectNormals(triangle, {VECTOR(0, 0, 1), VECTOR(0, 0, 1), VECTOR(0, 0, 1)}, what);
            }
        }
    }
}

TEST(CreateFaces, BuildsOnlyTheFacesThatAreOn) {
    const TTFont& font = fixtureFont();
    const struct {
        uint16_t frontOn, backOn;
        int32_t frontCount, backCount;
    } cases[] = {{1, 1, 8, 8}, {0, 1, 0, 8}, {1, 0, 8, 0}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        AmbrelOptions options = quietOptions();
        options.frontFaceOn = c.frontOn;
        options.backFaceOn = c.backOn;
        TRIANGLELIST front, back;
        EXPECT_EQ(CreateFaces(GlyphContours(font, kRing, options.resolution), options, VECTOR(),
                              front, back),
                  ERR_NONE);
        EXPECT_EQ(front.count, c.frontCount) << c.frontOn << c.backOn;
        EXPECT_EQ(back.count, c.backCount) << c.frontOn << c.backOn;
    }
}

TEST(CreateFaces, JoinsHolesIntoTheOutlinesThatHoldThemDirectly) {
    const TTFont& font = fixtureFont();
    ASSERT_EQ(font.status, ERR_NONE);
    // Each face polygon of p points (bridges included) is cut into p - 2 triangles, so the
    // triangle count shows which contours were joined.
    const struct {
        const char* name;
        uint16_t glyph;
        int32_t triangles;
    } cases[] = {
        {"square", kSquare, 2},
        {"ring: outline and hole joined into one polygon of 10 points", kRing, 8},
        {"island: ring of 8 plus the island's own 2", kIsland, 10},
        {"hole joined into B only when A comes first: 2 + 8", kNestedOuterFirst, 10},
        {"hole joined into B only when B comes first too: 8 + 2", kNestedInnerFirst, 10},
        {"counter-clockwise contour inside nothing is a face", kLoneHole, 2},
        {"a contour of two points is no hole", kSliver, 2},
        {"empty glyph", 0, 0},
        {"glyph index beyond the font", 999, 0},
    };
    for (const auto& c : cases) {
        TRIANGLELIST front, back;
        EXPECT_EQ(CreateFaces(GlyphContours(font, c.glyph, quietOptions().resolution),
                              quietOptions(), VECTOR(), front, back),
                  ERR_NONE)
            << c.name;
        EXPECT_EQ(front.count, c.triangles) << c.name;
        EXPECT_EQ(back.count, c.triangles) << c.name;
    }
}

TEST(CreateFaces, KeepsTheIslandTrianglesAfterTheRingInContourOrder) {
    TRIANGLELIST front, back;
    ASSERT_EQ(CreateFaces(GlyphContours(fixtureFont(), kIsland, quietOptions().resolution),
                          quietOptions(), VECTOR(), front, back),
              ERR_NONE);
    const std::vector<TRIANGLE> t = Triangles(front);
    ASSERT_EQ(t.size(), 10u);
    for (size_t i = 8; i < 10; ++i) {
        for (const VECTOR* v : {&t[i].vertex1, &t[i].vertex2, &t[i].vertex3}) {
            EXPECT_TRUE(v->x == 0.4 || v->x == 0.6) << "triangle " << i;
            EXPECT_TRUE(v->y == 0.4 || v->y == 0.6) << "triangle " << i;
        }
    }
}

// Contours that enclose no area stand outside every other contour: among the contours of a
// glyph they change neither which holes join which outlines nor a single triangle.
TEST(CreateFaces, ContoursWithoutAreaChangeNoFace) {
    const std::pair<FixtureGlyph, FixtureGlyph> cases[] = {{kDottedIsland, kIsland},
                                                           {kDottedNested, kNestedInnerFirst}};
    for (const auto& [dotted, plain] : cases) {
        TRIANGLELIST dottedFront, dottedBack, plainFront, plainBack;
        ASSERT_EQ(CreateFaces(GlyphContours(fixtureFont(), dotted, quietOptions().resolution),
                              quietOptions(), VECTOR(), dottedFront, dottedBack),
                  ERR_NONE);
        ASSERT_EQ(CreateFaces(GlyphContours(fixtureFont(), plain, quietOptions().resolution),
                              quietOptions(), VECTOR(), plainFront, plainBack),
                  ERR_NONE);
        const std::vector<TRIANGLE> d = Triangles(dottedFront), p = Triangles(plainFront);
        ASSERT_EQ(d.size(), p.size()) << dotted;
        ASSERT_EQ(Triangles(dottedBack).size(), p.size()) << dotted;
        for (size_t i = 0; i < d.size(); ++i) {
            const std::string what = "glyph " + std::to_string(dotted) + ", triangle " + std::to_string(i);
            expectVector(d[i].vertex1, p[i].vertex1, what);
            expectVector(d[i].vertex2, p[i].vertex2, what);
            expectVector(d[i].vertex3, p[i].vertex3, what);
        }
    }
}

TEST(CreateFaces, CutsTheFacesBackWhateverTheBevelSettings) {
    AmbrelOptions options = quietOptions();
    options.frontFaceCut = 0.1;
    options.backFaceCut = 0.25;
    options.frontBevelOn = 0;
    options.backBevelOn = 0;
    TRIANGLELIST front, back;
    ASSERT_EQ(CreateFaces(GlyphContours(fixtureFont(), kSquare, options.resolution), options,
                          VECTOR(), front, back),
              ERR_NONE);
    for (const auto& [list, lo] : {std::make_pair(&front, 0.1), std::make_pair(&back, 0.25)}) {
        for (const TRIANGLE& t : Triangles(*list)) {
            for (const VECTOR* v : {&t.vertex1, &t.vertex2, &t.vertex3}) {
                EXPECT_TRUE(std::fabs(v->x - lo) < 1e-12 || std::fabs(v->x - (1 - lo)) < 1e-12);
                EXPECT_TRUE(std::fabs(v->y - lo) < 1e-12 || std::fabs(v->y - (1 - lo)) < 1e-12);
            }
        }
    }
}

TEST(CreateFaces, StopsAtAFacePolygonWithoutAnEar) {
    // The second contour has no area and repeats its points, so no corner is an ear. The
    // square's triangles of both faces are already in the lists and stay there.
    TRIANGLELIST front, back;
    EXPECT_EQ(CreateFaces(GlyphContours(fixtureFont(), kNoEar, quietOptions().resolution),
                          quietOptions(), VECTOR(), front, back),
              ERR_TRIANGULATE);
    EXPECT_EQ(front.count, 2);
    EXPECT_EQ(back.count, 2);
}

TEST(CreateFaces, HandsTheVerboseSettingToTheTriangulator) {
    for (uint16_t verbose : {0, 1}) {
        AmbrelOptions options = quietOptions();
        options.verbose = verbose;
        options.backFaceOn = 0;
        TRIANGLELIST front, back;
        ConsoleProgress console;
        testing::internal::CaptureStdout();
        CreateFaces(GlyphContours(fixtureFont(), kSquare, options.resolution), options, VECTOR(),
                    front, back, &console);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), verbose ? "/\b" : "");
    }
}

// ---------------------------------------------------------------------------------------------
// Side walls

TEST(CreateSides, BuildsTheWallsOfTheClockwiseSquareWithEdgeNormals) {
    // Each edge gives two triangles. The first runs from the front start point to the back start
    // point to the back end point, the second from the front start point to the back end point to
    // the front end point. They share the diagonal, and the tests below rely on this vertex order
    // to know which normal belongs to which corner.
    GlyphMesh mesh;
    buildGlyph(fixtureFont(), kSquare, quietOptions(), mesh);
    ASSERT_EQ(mesh.sidesStatus, ERR_NONE);
    // The default cuts are zero, so nothing is taken off the edges and the walls reach from face
    // to face.
    EXPECT_EQ(mesh.frontBevels.count, 0);
    EXPECT_EQ(mesh.backBevels.count, 0);
    const std::vector<TRIANGLE> t = Triangles(mesh.sides);
    ASSERT_EQ(t.size(), 8u);
    expectVector(t[0].vertex1, VECTOR(0, 0, 0.1), "wall 1");
    expectVector(t[0].vertex2, VECTOR(0, 0, -0.1), "wall 1");
    expectVector(t[0].vertex3, VECTOR(0, 1, -0.1), "wall 1");
    expectVector(t[1].vertex1, VECTOR(0, 0, 0.1), "wall 2");
    expectVector(t[1].vertex2, VECTOR(0, 1, -0.1), "wall 2");
    expectVector(t[1].vertex3, VECTOR(0, 1, 0.1), "wall 2");
    // Every turn of the square is a right angle, above the default threshold: each wall keeps
    // its own edge normal, pointing out of the solid.
    const VECTOR edgeNormals[] = {VECTOR(-1, 0, 0), VECTOR(0, 1, 0), VECTOR(1, 0, 0),
                                  VECTOR(0, -1, 0)};
    // The walls of an edge sit at 2 * edge and 2 * edge + 1. The normal is the edge direction
    // turned left: (0, 1) gives (-1, 0), which points outwards because the outline is clockwise. A
    // hole runs the other way, so the same rule points its walls into the opening.
    for (size_t edge = 0; edge < 4; ++edge) {
        const VECTOR& n = edgeNormals[edge];
        for (size_t k = 0; k < 2; ++k) {
            const TRIANGLE& wall = t[2 * edge + k];
            const std::string what = "edge " + std::to_string(edge);
            expectVector(wall.normal1, n, what);
            expectVector(wall.normal2, n, what);
            expectVector(wall.normal3, n, what);
        }
    }
}

// The z of 7 in the placement must not show up, since zPosition alone sets the levels. The ring
// has 8 edges, hence 16 wall triangles.
TEST(CreateSides, MovesWallsByThePlacementInXAndYOnly) {
    GlyphMesh atOrigin, placed;
    buildGlyph(fixtureFont(), kRing, quietOptions(), atOrigin);
    buildGlyph(fixtureFont(), kRing, quietOptions(), placed, VECTOR(2, 3, 7));
    const std::vector<TRIANGLE> a = Triangles(atOrigin.sides), b = Triangles(placed.sides);
    ASSERT_EQ(a.size(), 16u);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Normals are directions, so they stay as they are while the vertices move by (2, 3, 0).
        expectVector(b[i].vertex1, a[i].vertex1 + VECTOR(2, 3, 0), "vertex1");
        expectVector(b[i].vertex2, a[i].vertex2 + VECTOR(2, 3, 0), "vertex2");
        expectVector(b[i].vertex3, a[i].vertex3 + VECTOR(2, 3, 0), "vertex3");
        expectVector(b[i].normal1, a[i].normal1, "normal1");
    }
}

TEST(CreateSides, RunsTheWallsBetweenTheLevelsOfZposAndTheSideCuts) {
    const struct {
        // The front wall level is the front plane minus the front side cut, the back one the back
        // plane plus the back side cut, and each cut counts only while its bevel is on. For FRONT
        // with a cut of 0.05 the wall starts at -0.05 with the bevel on and stays at 0 with it
        // off. Levels such as 0.1 - 0.03 are written as sums because the comparison is exact and a
        // rounded literal might differ in the last bit.
        const char* name;
        uint16_t zpos;
        uint16_t frontBevelOn, backBevelOn;
        double frontSideCut, backSideCut;
        double zFrontWall, zBackWall;
    } cases[] = {
        {"back", BACK, 1, 1, 0, 0, 0.2, 0},
        {"center", CENTER, 1, 1, 0, 0, 0.1, -0.1},
        {"front", FRONT, 1, 1, 0, 0, 0, -0.2},
        {"front, front bevel on, side cut 0.05", FRONT, 1, 1, 0.05, 0, 0.0 - 0.05, -0.2},
        {"front, front bevel off, side cut 0.05", FRONT, 0, 1, 0.05, 0, 0, -0.2},
        {"back, back bevel on, side cut 0.05", BACK, 1, 1, 0, 0.05, 0.2, 0.05},
        {"center, both cuts", CENTER, 1, 1, 0.03, 0.04, 0.1 - 0.03, -0.1 + 0.04},
        {"center, both bevels off", CENTER, 0, 0, 0.03, 0.04, 0.1, -0.1},
    };
    for (const auto& c : cases) {
        AmbrelOptions options = quietOptions();
        options.zPosition = c.zpos;
        options.frontBevelOn = c.frontBevelOn;
        options.backBevelOn = c.backBevelOn;
        options.frontSideCut = c.frontSideCut;
        options.backSideCut = c.backSideCut;
        GlyphMesh mesh;
        buildGlyph(fixtureFont(), kSquare, options, mesh);
        const std::vector<TRIANGLE> t = Triangles(mesh.sides);
        ASSERT_EQ(t.size(), 8u) << c.name;
        // In the first wall triangle vertex1 lies on the front level and vertex2 straight behind
        // it on the back level, so these two are enough to read both levels.
        EXPECT_EQ(t[0].vertex1.z, c.zFrontWall) << c.name;
        EXPECT_EQ(t[0].vertex2.z, c.zBackWall) << c.name;
        // A front wall level of 0 is a positive zero, whatever the sign of the cut's zero.
        EXPECT_EQ(std::signbit(t[0].vertex1.z), std::signbit(c.zFrontWall)) << c.name;
        // A bevel whose setting is off is still built when a cut asks for it.
        EXPECT_EQ(mesh.frontBevels.count, c.frontSideCut != 0 ? 8 : 0) << c.name;
        EXPECT_EQ(mesh.backBevels.count, c.backSideCut != 0 ? 8 : 0) << c.name;
    }
}

TEST(CreateSides, SmoothsCornersThatTurnLessThanTheThreshold) {
    // The corners of the square turn by exactly this double, so the two thresholds below differ by
    // one representable step and pin the comparison down as strictly less than.
    const double rightAngle = std::acos(0.0);
    const double h = std::sqrt(0.5);
    const struct {
        const char* name;
        double threshold;
        // A smoothed corner takes the normalised sum of the two edge normals that meet there. At
        // (0,0) these are (-1,0) and (0,-1), giving (-h,-h); at (0,1) they are (-1,0) and (0,1),
        // giving (-h,h).
        VECTOR nStart, nEnd;  // the normals of the first wall at (0,0) and at (0,1)
    } cases[] = {
        {"a turn equal to the threshold stays sharp", rightAngle, VECTOR(-1, 0, 0),
         VECTOR(-1, 0, 0)},
        {"a turn just below the threshold is smoothed", std::nextafter(rightAngle, 4.0),
         VECTOR(-h, -h, 0), VECTOR(-h, h, 0)},
    };
    for (const auto& c : cases) {
        AmbrelOptions options = quietOptions();
        options.smoothingThreshold = c.threshold;
        GlyphMesh mesh;
        buildGlyph(fixtureFont(), kSquare, options, mesh);
        const std::vector<TRIANGLE> t = Triangles(mesh.sides);
        ASSERT_EQ(t.size(), 8u);
        // Vertices 1 and 2 of the first triangle lie at the start of the edge and vertex 3 at its
        // end. In the second triangle only vertex 1 is at the start.
        expectNormals(t[0], {c.nStart, c.nStart, c.nEnd}, c.name);
        expectNormals(t[1], {c.nStart, c.nEnd, c.nEnd}, c.name);
    }
}

TEST(CreateSides, SharesTheNormalAtSmoothCornersAndNotAtSharpOnes) {
    // The circle turns by well under the default threshold everywhere; a threshold of 0 makes
    // every wall flat.
    for (double threshold : {0.4, 0.0}) {
        AmbrelOptions options = quietOptions();
        // No turn is less than 0, so this threshold makes each corner sharp. For 0.4 the margin is
        // small: the sharpest turn between the five chords of a quarter is about 0.38 radians, so
        // a coarser circle would no longer be smooth all round.
        options.smoothingThreshold = threshold;
        GlyphMesh mesh;
        buildGlyph(fixtureFont(), kCircle, options, mesh);
        const std::vector<TRIANGLE> t = Triangles(mesh.sides);
        // Four arcs of five points each make 20 edges, and two triangles per edge make 40.
        ASSERT_EQ(t.size(), 40u);
        for (size_t edge = 0; edge < 20; ++edge) {
            const TRIANGLE& wall1 = t[2 * edge];
            const TRIANGLE& wall2 = t[2 * edge + 1];
            // The remainder closes the loop: after edge 19, index 40 wraps to 0, so the last edge
            // is compared with the first.
            const TRIANGLE& nextWall1 = t[(2 * edge + 2) % t.size()];
            const std::string what = "threshold " + std::to_string(threshold) + ", edge " +
                                     std::to_string(edge);
            // In the first triangle normal1 belongs to the start of the edge and normal3 to its
            // end. Equal values mean one normal along the whole wall.
            const bool flat =
                wall1.normal1.x == wall1.normal3.x && wall1.normal1.y == wall1.normal3.y;
            // The end of this edge and the start of the next are the same corner, so equal normals
            // here mean that shading runs on without a crease.
            const bool shared = nextWall1.normal1.x == wall2.normal3.x &&
                                nextWall1.normal1.y == wall2.normal3.y;
            // Smooth corners carry one normal on both walls; flat walls keep their own.
            EXPECT_EQ(flat, threshold == 0.0) << what;
            EXPECT_EQ(shared, threshold != 0.0) << what;
        }
    }
    // Three collinear points: the turn at the middle point is 0, so both walls there use the
    // common edge normal even though the corners of the square stay sharp.
    GlyphMesh mesh;
    buildGlyph(fixtureFont(), kStraight, quietOptions(), mesh);
    const std::vector<TRIANGLE> t = Triangles(mesh.sides);
    ASSERT_EQ(t.size(), 10u);
    // The extra point splits the left side into two edges, so the first four of the 10 triangles
    // all lie in the plane x = 0.
    for (size_t i = 0; i < 4; ++i) {
        expectNormals(t[i], {VECTOR(-1, 0, 0), VECTOR(-1, 0, 0), VECTOR(-1, 0, 0)},
                      "wall " + std::to_string(i));
    }
}

TEST(CreateSides, AddsTwoTrianglesPerEdgeToEachListInContourOrder) {
    const TTFont& font = fixtureFont();
    for (double cut : {0.0, 0.02}) {
        AmbrelOptions options = quietOptions();
        options.frontFaceCut = options.backFaceCut = cut;
        options.frontSideCut = options.backSideCut = cut;
        TRIANGLELIST frontBevels, backBevels, sides;
        // The lists are appended to: a second call adds the same triangles again.
        for (int call = 0; call < 2; ++call) {
            ASSERT_EQ(CreateSides(GlyphContours(font, kTenAndSix, options.resolution), options,
                                  VECTOR(), frontBevels, backBevels, sides),
                      ERR_NONE);
        }
        const int32_t bevels = cut != 0 ? 64 : 0;
        EXPECT_EQ(sides.count, 64);
        EXPECT_EQ(frontBevels.count, bevels);
        EXPECT_EQ(backBevels.count, bevels);
        // Contour 0 (x is 0 or 1) gives the first 20 walls, contour 1 the next 12.
        const std::vector<TRIANGLE> t = Triangles(sides);
        for (size_t i = 0; i < 32; ++i) {
            const bool outer = t[i].vertex1.x == 0 || t[i].vertex1.x == 1;
            EXPECT_EQ(outer, i < 20) << "triangle " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Bevels

TEST(CreateSides, GivesTheBevelsTheirNormalsByBevelType) {
    // The first edge of the square, (0,0) to (0,1), whose wall normal is (-1, 0, 0).
    const VECTOR n(-1, 0, 0), k(0, 0, 1), minusK(0, 0, -1);
    const double h = std::sqrt(0.5);
    // Both lean halfway between the wall normal and the face direction, the front one towards
    // positive z and the back one towards negative z.
    const VECTOR f45(-h, 0, h), b45(-h, 0, -h);
    const struct {
        const char* name;
        // A flat bevel's normal is the side cut times the face direction plus the face cut times
        // the wall normal, normalised. With cuts of 0.03 and 0.04 that is (-0.03, 0, 0.04) divided
        // by 0.05, which is (-0.6, 0, 0.8). If one cut is zero, its term drops out and the other
        // direction is left unmixed.
        double ffc, fsc, bfc, bsc;
        uint16_t bevelType;
        // Each array follows the vertex order of its triangle. The front ones are ring start, ring
        // end, wall start, then ring end, wall start, wall end. The back ones are wall start, ring
        // start, wall end, then ring start, ring end, wall end. A round bevel gives ring points
        // the face normal and wall points the wall normal.
        std::array<VECTOR, 3> front1, front2, back1, back2;
    } cases[] = {
        {"equal cuts, flat: the bisector of face and wall", 0.02, 0.02, 0.02, 0.02, FLAT,
         {f45, f45, f45}, {f45, f45, f45}, {b45, b45, b45}, {b45, b45, b45}},
        {"the side cut weights the face direction, the face cut the wall", 0.03, 0.04, 0.03, 0.04,
         FLAT,
         {VECTOR(-0.6, 0, 0.8), VECTOR(-0.6, 0, 0.8), VECTOR(-0.6, 0, 0.8)},
         {VECTOR(-0.6, 0, 0.8), VECTOR(-0.6, 0, 0.8), VECTOR(-0.6, 0, 0.8)},
         {VECTOR(-0.6, 0, -0.8), VECTOR(-0.6, 0, -0.8), VECTOR(-0.6, 0, -0.8)},
         {VECTOR(-0.6, 0, -0.8), VECTOR(-0.6, 0, -0.8), VECTOR(-0.6, 0, -0.8)}},
        {"side cuts only, flat: the face directions", 0, 0.05, 0, 0.05, FLAT, {k, k, k},
         {k, k, k}, {minusK, minusK, minusK}, {minusK, minusK, minusK}},
        {"face cuts only, flat: the wall normal", 0.05, 0, 0.05, 0, FLAT, {n, n, n}, {n, n, n},
         {n, n, n}, {n, n, n}},
        {"round: face normal on the rings, wall normals on the walls", 0.02, 0.02, 0.02, 0.02,
         ROUND, {k, k, n}, {k, n, n}, {n, minusK, n}, {minusK, minusK, n}},
    };
    for (const auto& c : cases) {
        AmbrelOptions options = quietOptions();
        options.frontFaceCut = c.ffc;
        options.frontSideCut = c.fsc;
        options.backFaceCut = c.bfc;
        options.backSideCut = c.bsc;
        options.bevelType = c.bevelType;
        GlyphMesh mesh;
        buildGlyph(fixtureFont(), kSquare, options, mesh);
        ASSERT_EQ(mesh.sidesStatus, ERR_NONE);
        const std::vector<TRIANGLE> front = Triangles(mesh.frontBevels);
        const std::vector<TRIANGLE> back = Triangles(mesh.backBevels);
        ASSERT_EQ(front.size(), 8u) << c.name;
        ASSERT_EQ(back.size(), 8u) << c.name;
        // Triangles 0 and 1 of a bevel list belong to the first edge, just as in the wall list.
        expectNormals(front[0], c.front1, std::string(c.name) + ", front 1");
        expectNormals(front[1], c.front2, std::string(c.name) + ", front 2");
        expectNormals(back[0], c.back1, std::string(c.name) + ", back 1");
        expectNormals(back[1], c.back2, std::string(c.name) + ", back 2");
        // expectNear takes 0 and -0 as equal, so the negation is visible only through the sign
        // bits.
        if (c.bevelType == ROUND) {
            // The back face normal is (0, 0, 1) negated component by component.
            EXPECT_TRUE(std::signbit(back[0].normal2.x) && std::signbit(back[0].normal2.y));
        }
    }
}

// A bevel spans from the ring, which lies in the face plane, to the edge of the wall. It is exact
// equality with both that lets neighbouring lists share their edges.
TEST(CreateSides, JoinsTheBevelsToTheRingsAndTheWallEdges) {
    const struct {
        const char* name;
        double faceCut, sideCut;
        uint16_t bevelOn;
        // With the bevel on, the wall ends the side cut short of the face plane, as in 0.1 - 0.02.
        // With it off, the wall runs up to the plane, and the face cut still leaves a band there
        // between the inset ring and the outline.
        double zFrontWall, zBackWall;
    } cases[] = {
        {"equal cuts", 0.02, 0.02, 1, 0.1 - 0.02, -0.1 + 0.02},
        {"no face cut: a band continuing the walls", 0, 0.05, 1, 0.1 - 0.05, -0.1 + 0.05},
        {"no side cut: a flat band in the face plane", 0.05, 0, 1, 0.1, -0.1},
        {"bevels off: bands in the face planes", 0.05, 0.05, 0, 0.1, -0.1},
    };
    POLYGON square(std::vector<VECTOR>{VECTOR(0, 0, 0), VECTOR(0, 1, 0), VECTOR(1, 1, 0),
                                       VECTOR(1, 0, 0)});
    for (const auto& c : cases) {
        AmbrelOptions options = quietOptions();
        options.frontFaceCut = options.backFaceCut = c.faceCut;
        options.frontSideCut = options.backSideCut = c.sideCut;
        options.frontBevelOn = options.backBevelOn = c.bevelOn;
        GlyphMesh mesh;
        buildGlyph(fixtureFont(), kSquare, options, mesh, VECTOR(2, 3, 5));
        const std::vector<TRIANGLE> front = Triangles(mesh.frontBevels);
        const std::vector<TRIANGLE> back = Triangles(mesh.backBevels);
        ASSERT_EQ(front.size(), 8u) << c.name;
        ASSERT_EQ(back.size(), 8u) << c.name;

        // The ring is the square offset by the face cut and then placed.
        POLYGON ring = square;
        // Shrinking comes before moving, because the comparison with the mesh is exact and
        // computing the inset at the placed position could round differently.
        ring.Shrink(c.faceCut);
        ring.Translate(VECTOR(2, 3, 0));
        for (size_t j = 0; j < 4; ++j) {
            const size_t next = (j + 1) % 4;
            const VECTOR pCur = square.vertices[j] + VECTOR(2, 3, 0);
            const VECTOR pNext = square.vertices[next] + VECTOR(2, 3, 0);
            // Ring and outline supply only x and y here; the level comes from the case. The
            // placement's z of 5 is left out, as it must have no effect.
            const auto at = [](const VECTOR& p, double z) { return VECTOR(p.x, p.y, z); };
            const std::string what = std::string(c.name) + ", edge " + std::to_string(j);
            // F and B mark ring points on the front and back plane, Wf and Wb the wall ends. The
            // two front triangles share the diagonal F1 to Wf0, the two back ones the diagonal B0
            // to Wb1.
            const TRIANGLE& f1 = front[2 * j];
            const TRIANGLE& f2 = front[2 * j + 1];
            const TRIANGLE& b1 = back[2 * j];
            const TRIANGLE& b2 = back[2 * j + 1];
            expectVector(f1.vertex1, at(ring.vertices[j], 0.1), what + ", F0");
            expectVector(f1.vertex2, at(ring.vertices[next], 0.1), what + ", F1");
            expectVector(f1.vertex3, at(pCur, c.zFrontWall), what + ", Wf0");
            expectVector(f2.vertex1, at(ring.vertices[next], 0.1), what + ", F1");
            expectVector(f2.vertex2, at(pCur, c.zFrontWall), what + ", Wf0");
            expectVector(f2.vertex3, at(pNext, c.zFrontWall), what + ", Wf1");
            expectVector(b1.vertex1, at(pCur, c.zBackWall), what + ", Wb0");
            expectVector(b1.vertex2, at(ring.vertices[j], -0.1), what + ", B0");
            expectVector(b1.vertex3, at(pNext, c.zBackWall), what + ", Wb1");
            expectVector(b2.vertex1, at(ring.vertices[j], -0.1), what + ", B0");
            expectVector(b2.vertex2, at(ring.vertices[next], -0.1), what + ", B1");
            expectVector(b2.vertex3, at(pNext, c.zBackWall), what + ", Wb1");
        }
    }
}

TEST(CreateSides, BuildsNoBevelsWithoutCuts) {
    GlyphMesh mesh;
    buildGlyph(fixtureFont(), kRing, quietOptions(), mesh);
    EXPECT_EQ(mesh.frontBevels.count, 0);
    EXPECT_EQ(mesh.backBevels.count, 0);
    // Holes get walls like outlines do: 4 + 4 edges with two triangles each.
    EXPECT_EQ(mesh.sides.count, 16);
}

TEST(CreateSides, RoundBevelsWithoutSmoothingTakeEachEdgesOwnWallNormal) {
    AmbrelOptions options = quietOptions();
    options.frontFaceCut = options.frontSideCut = 0.02;
    options.bevelType = ROUND;
    options.smoothingThreshold = 0;
    GlyphMesh mesh;
    buildGlyph(fixtureFont(), kCircle, options, mesh);
    const std::vector<TRIANGLE> walls = Triangles(mesh.sides);
    const std::vector<TRIANGLE> bevels = Triangles(mesh.frontBevels);
    // Bevels and walls come in the same edge order with two triangles per edge, which is what
    // allows them to be compared index by index.
    ASSERT_EQ(bevels.size(), walls.size());
    for (size_t edge = 0; edge < walls.size() / 2; ++edge) {
        // With a threshold of 0 the wall has one normal along its whole length, so normal1 of its
        // first triangle stands for the edge. The bevel points touching the wall must repeat it
        // exactly, while those on the ring keep (0, 0, 1).
        const VECTOR& own = walls[2 * edge].normal1;
        const std::string what = "edge " + std::to_string(edge);
        expectVector(bevels[2 * edge].normal3, own, what);
        expectVector(bevels[2 * edge + 1].normal2, own, what);
        expectVector(bevels[2 * edge + 1].normal3, own, what);
        expectVector(bevels[2 * edge].normal1, VECTOR(0, 0, 1), what);
    }
}

// ---------------------------------------------------------------------------------------------
// Degenerate outlines

TEST(CreateSides, SkipsWhatHasNoDirectionAndKeepsEveryNormalFinite) {
    const struct {
        const char* name;
        uint16_t glyph;
        // The spike needs 4.0 because its reversals turn by pi, about 3.14, which must be less
        // than the threshold to be smoothed. The two edge normals then add up to zero, and
        // normalising that sum without a fallback would divide by zero.
        double threshold;
        int32_t walls;
    } cases[] = {
        // The two-point contour gets no walls and no bevels; the square its 8.
        {"contour of two points", kSliver, 0.4, 8},
        // After tidying, the last point equals the first: that edge has no wall, and the walls
        // beside it take their corner from the edges beyond it.
        {"last point equal to the first", kRepeatedStart, 0.4, 8},
        // Above 180 degrees even a reversal is smoothed, where the two normals cancel.
        {"reversals with a threshold above a half turn", kSpike, 4.0, 8},
    };
    for (const auto& c : cases) {
        AmbrelOptions options = quietOptions();
        options.smoothingThreshold = c.threshold;
        options.frontFaceCut = options.backFaceCut = 0.02;
        options.frontSideCut = options.backSideCut = 0.02;
        GlyphMesh mesh;
        buildGlyph(fixtureFont(), c.glyph, options, mesh);
        EXPECT_EQ(mesh.sidesStatus, ERR_NONE) << c.name;
        EXPECT_EQ(mesh.sides.count, c.walls) << c.name;
        EXPECT_EQ(mesh.frontBevels.count, c.walls) << c.name;
        EXPECT_EQ(mesh.backBevels.count, c.walls) << c.name;
        // Finite numbers are not enough: a zero normal is finite too, so the length is checked as
        // well.
        for (const TRIANGLELIST* list : {&mesh.sides, &mesh.frontBevels, &mesh.backBevels}) {
            EXPECT_TRUE(meshcheck::AllFinite(*list)) << c.name;
            EXPECT_TRUE(meshcheck::UnitNormals(*list)) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Closed solids

namespace {

// Whether the given lists of a glyph form a closed surface; a failure names the open edges.
testing::AssertionResult closed(const std::vector<const TRIANGLELIST*>& lists) {
    // Returning an AssertionResult lets EXPECT_TRUE print the description of the open edges
    // instead of a bare false. The lists are examined together, since a face on its own has open
    // edges along its outline.
    const std::vector<meshcheck::EdgeUse> open = meshcheck::UnpairedEdges(lists);
    if (open.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << meshcheck::Describe(open);
}

// Builds each glyph with and without cuts at an offset position and checks that the result is
// closed. The ASSERTs leave only this helper: after one fails, the remaining glyphs are skipped
// but the calling test goes on.
void expectClosedSolids(const TTFont& font, const std::vector<uint16_t>& glyphs,
                        const std::string& fontName) {
    for (uint16_t glyph : glyphs) {
        for (double cut : {0.0, 0.02}) {
            AmbrelOptions options = quietOptions();
            options.frontFaceCut = options.backFaceCut = cut;
            options.frontSideCut = options.backSideCut = cut;
            GlyphMesh mesh;
            buildGlyph(font, glyph, options, mesh, VECTOR(0.5, -0.25, 0));
            const std::string what = fontName + " glyph " + std::to_string(glyph) + ", cut " +
                                     std::to_string(cut);
            ASSERT_EQ(mesh.facesStatus, ERR_NONE) << what;
            ASSERT_EQ(mesh.sidesStatus, ERR_NONE) << what;
            // An empty mesh has no unpaired edges and would pass as closed, so there must be at
            // least one wall.
            ASSERT_GT(mesh.sides.count, 0) << what;
            for (const TRIANGLELIST* list : {&mesh.frontFaces, &mesh.backFaces, &mesh.frontBevels,
                                             &mesh.backBevels, &mesh.sides}) {
                EXPECT_TRUE(meshcheck::AllFinite(*list)) << what;
            }
            // Without cuts the walls meet the faces directly and three lists make the solid. With
            // cuts the faces are inset and the walls shortened, so the two bevel lists are needed
            // to fill the gap between them.
            if (cut == 0) {
                EXPECT_EQ(mesh.frontBevels.count, 0) << what;
                EXPECT_TRUE(closed({&mesh.frontFaces, &mesh.backFaces, &mesh.sides})) << what;
            } else {
                EXPECT_TRUE(closed({&mesh.frontFaces, &mesh.backFaces, &mesh.frontBevels,
                                    &mesh.backBevels, &mesh.sides}))
                    << what;
            }
        }
    }
}

// A font installed on the machine. The tests using it assert that it loads, so they fail rather
// than skip where it is absent.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

TEST(GlyphSolids, FixtureGlyphsAreClosed) {
    // Glyphs listed here must triangulate. kNoEar, for example, cannot be added, as the helper
    // asserts ERR_NONE and CreateFaces returns ERR_TRIANGULATE for it.
    expectClosedSolids(fixtureFont(),
                       {kSquare, kRing, kIsland, kNestedOuterFirst, kLoneHole, kTenAndSix,
                        kStraight, kCircle},
                       "fixture");
}

TEST(GlyphSolids, DejaVuSansGlyphsAreClosed) {
    TTFont font(kDejaVuSans, "", MS);
    ASSERT_EQ(font.status, ERR_NONE);
    std::vector<uint16_t> glyphs;
    for (char c : std::string("ABOg&@%")) {
        // The cast to uint8_t comes before the widening to a character code, so a char above 127
        // would not be sign-extended into a wrong code.
        glyphs.push_back(font.getGlyphIndex(static_cast<uint8_t>(c)));
        // Index 0 is what a character missing from the font maps to, so without this check the
        // test could pass on the placeholder glyph.
        ASSERT_NE(glyphs.back(), 0) << c;
    }
    expectClosedSolids(font, glyphs, "DejaVu Sans");
}

// Accented letters are composites in DejaVu Sans (a base letter and an accent placed by offsets).
// Set up from the option words a user would give, each letter of the string, laid out at its
// pen position, has faces, reaches above its base letter (the accent is there) and makes a
// closed solid, with and without bevels.
TEST(GlyphSolids, AccentedLettersOfAStringAreClosed) {
    // The i is the dotless one. A normal i reaches up to its dot, and the circumflex might then
    // not stand clearly above it in the height check below.
    const std::u16string bases = u"Aeıou";
    for (const char* cut : {"cut=0", "cut=0.02"}) {
        SCOPED_TRACE(cut);
        AmbrelOptions options;
        int errorCode = 0, errorIndex = 0;
        // ParseOptions returns 1 on success, so this is a check for success and not for an error
        // code.
        ASSERT_EQ(ParseOptions({"font=DejaVuSans.ttf", "font-path=/usr/share/fonts/truetype/dejavu",
                                "string=Àéîõü", "verbose=OFF", cut},
                               options, errorCode, errorIndex),
                  1);
        // In UTF-8 each of these letters takes two bytes, so a parser that took bytes for
        // characters would produce ten codes instead of five.
        ASSERT_EQ(options.stringCodes, (std::vector<uint16_t>{0xC0, 0xE9, 0xEE, 0xF5, 0xFC}));
        TTFont font(options.fontFileName, options.fontPath, options.mapType);
        ASSERT_EQ(font.status, ERR_NONE);
        // Only x is advanced below. y stays 0, which keeps the heights comparable with the font's
        // own values.
        VECTOR pen;
        for (size_t i = 0; i < options.stringCodes.size(); ++i) {
            const uint16_t code = options.stringCodes[i];
            const uint16_t glyph = font.getGlyphIndex(code);
            const std::string what = "code " + std::to_string(code) + ", glyph " + std::to_string(glyph);
            ASSERT_NE(glyph, 0) << what;
            GlyphMesh mesh;
            buildGlyph(font, glyph, options, mesh, pen);
            ASSERT_EQ(mesh.facesStatus, ERR_NONE) << what;
            ASSERT_EQ(mesh.sidesStatus, ERR_NONE) << what;
            EXPECT_GT(mesh.frontFaces.count, 0) << what;
            EXPECT_GT(mesh.backFaces.count, 0) << what;
            EXPECT_GT(mesh.sides.count, 0) << what;
            // A start value far below any glyph, so that the first vertex replaces it.
            double top = -1e9;
            for (const TRIANGLE& t : Triangles(mesh.frontFaces))
                top = std::max({top, t.vertex1.y, t.vertex2.y, t.vertex3.y});
            const uint16_t base = font.getGlyphIndex(static_cast<uint16_t>(bases[i]));
            // GlyphYMax is in font units and the mesh in ems, hence the division. The extra 0.05
            // em means the accent has to rise visibly above the letter; a lost accent would leave
            // the top at about the height of the base.
            EXPECT_GT(top, double(font.GlyphYMax(base)) / font.unitsPerEm + 0.05) << what;
            EXPECT_TRUE(closed({&mesh.frontFaces, &mesh.backFaces, &mesh.frontBevels, &mesh.backBevels,
                                &mesh.sides}))
                << what;
            // Glyph is given the character code, while GlyphYMax and Kerning are given glyph
            // indices. Mixing them up would still compile, as both are 16-bit numbers.
            const GLYPH* record = font.Glyph(code);
            pen.x += double(record->advanceWidth) / font.unitsPerEm;
            // The last letter has no successor, and reading code i + 1 for it would go past the
            // end of the vector. Kerning belongs to the pair, so it is added on top of the advance
            // width.
            if (i + 1 < options.stringCodes.size())
                pen.x += double(font.Kerning(glyph, font.getGlyphIndex(options.stringCodes[i + 1]))) / font.unitsPerEm;
        }
    }
}

// A composite that mirrors the ring (a square with a square hole) in x: its contours are
// turned round with it, so the outline stays clockwise and the hole counter-clockwise, and the
// faces join the hole into the outline as for the ring itself.
TEST(GlyphSolids, MirroredComponentsKeepOutlinesClockwise) {
    FontDef definition;
    GlyphDef ring;
    ring.contours = {clockwiseSquare(0, 1000), counterClockwiseSquare(250, 750)};
    fontbuild::ComponentDef mirror{1, 1000, 0};
    mirror.xx = -1;
    definition.glyphs = {GlyphDef{}, ring, fontbuild::compositeGlyph({mirror}, 0, 0, 1000, 1000)};
    definition.codes = {{'A', 2}};
    const TTFont font(definition.build(), 3, 1, 1033);
    ASSERT_EQ(font.status, ERR_NONE);
    ASSERT_EQ(font.NumContours(2), 2);
    for (uint16_t contour : {0, 1}) {
        POLYGON polygon;
        PolygonizeFontContour(font, 2, contour, 5, 0.0, polygon);
        EXPECT_EQ(polygon.orientation, contour) << "contour " << contour;  // outline 0, hole 1
    }
    GlyphMesh mesh;
    buildGlyph(font, 2, quietOptions(), mesh);
    ASSERT_EQ(mesh.facesStatus, ERR_NONE);
    EXPECT_EQ(mesh.frontFaces.count, 8);  // one polygon of 10 points: outline and hole joined
    EXPECT_TRUE(closed({&mesh.frontFaces, &mesh.backFaces, &mesh.sides}));
}

TEST(GlyphSolids, HighResolutionOutlinesHaveEveryPoint) {
    TTFont font(kDejaVuSans, "", MS);
    ASSERT_EQ(font.status, ERR_NONE);
    const uint16_t glyph = font.getGlyphIndex('@');
    // Lines contribute one point and arcs one per resolution step, so the counts at resolution
    // 1 and 2 predict the count at 2000, and the arc starts of resolution 1 recur in order.
    // The longest contour of the glyph is taken.
    uint16_t contour = 0;
    long arcs = 0, lines = 0;
    POLYGON coarse, fine;
    for (uint16_t c = 0; c < font.NumContours(glyph); ++c) {
        POLYGON one, two;
        PolygonizeFontContour(font, glyph, c, 1, 0.0, one);
        PolygonizeFontContour(font, glyph, c, 2, 0.0, two);
        if (two.numpoints() - one.numpoints() > arcs) {
            contour = c;
            arcs = two.numpoints() - one.numpoints();
            lines = one.numpoints() - arcs;
            coarse = one;
        }
    }
    ASSERT_GT(arcs * 2000, 65535);
    PolygonizeFontContour(font, glyph, contour, 2000, 0.0, fine);
    ASSERT_EQ(fine.numpoints(), lines + 2000 * arcs);
    size_t matched = 0;
    for (const VECTOR& v : fine.vertices) {
        if (matched < coarse.vertices.size() && v.x == coarse.vertices[matched].x &&
            v.y == coarse.vertices[matched].y) {
            ++matched;
        }
    }
    EXPECT_EQ(matched, coarse.vertices.size());
    EXPECT_EQ(fine.orientation, coarse.orientation);

    AmbrelOptions options = quietOptions();
    options.resolution = 2000;
    options.frontFaceCut = options.frontSideCut = 0.02;
    TRIANGLELIST frontBevels, backBevels, sides;
    ASSERT_EQ(CreateSides(GlyphContours(font, glyph, options.resolution), options, VECTOR(),
                          frontBevels, backBevels, sides),
              ERR_NONE);
    long points = 0;
    for (uint16_t c = 0; c < font.NumContours(glyph); ++c) {
        POLYGON outline;
        PolygonizeFontContour(font, glyph, c, 2000, 0.0, outline);
        points += outline.numpoints();
    }
    EXPECT_EQ(sides.count, 2 * points);
    EXPECT_EQ(frontBevels.count, 2 * points);
    EXPECT_TRUE(meshcheck::AllFinite(sides));
    EXPECT_TRUE(meshcheck::AllFinite(frontBevels));
    EXPECT_TRUE(meshcheck::UnitNormals(sides));
}

// ---------------------------------------------------------------------------------------------
// Glyphs whose bisector insets cross: the robust faces and bevels

namespace {

struct FontUnderTest {
    const char* name;
    const char* file;
};

const FontUnderTest kBevelFonts[] = {
    {"Liberation Serif", "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"},
    {"FreeSerif", "/usr/share/fonts/truetype/freefont/FreeSerif.ttf"},
    {"Noto Serif", "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf"},
    {"DejaVu Serif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"},
    {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
};

struct CharacterMesh {
    TRIANGLELIST lists[5];
    GlyphReport report;
    uint16_t status = ERR_NONE;

    std::vector<const TRIANGLELIST*> all() const {
        return {&lists[0], &lists[1], &lists[2], &lists[3], &lists[4]};
    }
};

void buildCharacter(const TTFont& font, uint16_t glyph, const AmbrelOptions& options,
                    CharacterMesh& mesh, VECTOR placement = VECTOR()) {
    mesh.status = CreateGlyph(GlyphContours(font, glyph, options.resolution), options, placement,
                              mesh.lists[0], mesh.lists[1], mesh.lists[2], mesh.lists[3],
                              mesh.lists[4], mesh.report);
}

// The character codes of the closure runs: printable ASCII and the accented Latin-1 letters.
std::vector<uint16_t> latinCodes() {
    std::vector<uint16_t> codes;
    for (uint16_t c = 33; c <= 126; ++c) codes.push_back(c);
    for (uint16_t c = 192; c <= 255; ++c) codes.push_back(c);
    return codes;
}

}  // namespace

namespace {

// The settings of the closure runs: a modest bevel, and a deep round one.
struct BevelSetting {
    const char* name;
    double cut;
    uint16_t bevelType;
    uint16_t segments;
};

void PrintTo(const FontUnderTest& font, std::ostream* out) { *out << font.name; }
void PrintTo(const BevelSetting& setting, std::ostream* out) { *out << setting.name; }

const BevelSetting kBevelSettings[] = {
    {"cut=0.02", 0.02, FLAT, 1},
    {"cut=0.04 bevel-type=ROUND", 0.04, ROUND, 1},
    {"cut=0.04 bevel-segments=6 bevel-type=ROUND", 0.04, ROUND, 6}};

}  // namespace

class ClosedSolids : public testing::TestWithParam<std::tuple<FontUnderTest, BevelSetting>> {};

// Every character with an outline, in serif fonts full of serifs and hairlines thinner than twice
// the cut, becomes a closed solid with finite numbers and keeps its faces and bevels, and every
// corner normal lies on the side its triangle faces.
TEST_P(ClosedSolids, EveryCharacterWithAnOutline) {
    const FontUnderTest& f = std::get<0>(GetParam());
    const BevelSetting& setting = std::get<1>(GetParam());
    TTFont font(f.file, "", MS);
    if (font.status != ERR_NONE) GTEST_SKIP() << f.name << " is not installed at " << f.file;
    AmbrelOptions options = quietOptions();
    options.frontFaceCut = options.backFaceCut = setting.cut;
    options.frontSideCut = options.backSideCut = setting.cut;
    options.bevelType = setting.bevelType;
    options.bevelSegments = setting.segments;
    for (uint16_t code : latinCodes()) {
        const uint16_t glyph = font.getGlyphIndex(code);
        if (font.NumContours(glyph) <= 0) continue;
        const std::string what = std::string(f.name) + ", " + setting.name + ", code " +
                                 std::to_string(code);
        CharacterMesh mesh;
        buildCharacter(font, glyph, options, mesh, VECTOR(0.25, -0.5, 0));
        ASSERT_EQ(mesh.status, ERR_NONE) << what;
        EXPECT_FALSE(mesh.report.facesDropped) << what;
        for (const TRIANGLELIST* list : mesh.all()) {
            EXPECT_TRUE(meshcheck::AllFinite(*list)) << what;
            std::string report;
            EXPECT_TRUE(meshcheck::NormalsOnFacetSide(*list, report)) << what << "\n" << report;
        }
        EXPECT_TRUE(closed(mesh.all())) << what;
        // Outlines that overlap one another (components of a composite glyph may) have walls
        // that cross already; the faces and bevels cannot mend that, so such glyphs are left out.
        if (!meshcheck::CrossingTriangles({&mesh.lists[4]}, 1).empty()) continue;
        for (const std::string& crossing : meshcheck::CrossingTriangles(mesh.all())) {
            ADD_FAILURE() << what << ": " << crossing;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SerifAndSansFonts, ClosedSolids,
    testing::Combine(testing::ValuesIn(kBevelFonts), testing::ValuesIn(kBevelSettings)),
    [](const testing::TestParamInfo<ClosedSolids::ParamType>& param) {
        std::string name = std::string(std::get<0>(param.param).name) +
                           (std::get<1>(param.param).bevelType == ROUND ? "Round" : "Flat") +
                           (std::get<1>(param.param).segments > 1
                                ? std::to_string(std::get<1>(param.param).segments) + "Segments"
                                : "");
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        return name;
    });

// ---------------------------------------------------------------------------------------------
// Solids of outlines drawn through HarfBuzz: CFF fonts, whose cubic contours are turned to the
// TrueType direction on entry, and a variable font at a weight away from its default

namespace {

struct DrawnFont {
    const char* name;
    const char* file;
    const char* variation;
    double cut;
    // Whether the solid must close and the front face cover the area the contours enclose: not
    // where contours overlap or touch, as those of variable fonts do (Inter's braces share a
    // point, so one wall edge has four faces).
    bool closedAndCovering;
};

void PrintTo(const DrawnFont& font, std::ostream* out) { *out << font.name << " cut " << font.cut; }

const DrawnFont kDrawnFonts[] = {
    {"Linux Libertine", "/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf", "", 0, true},
    {"Cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", "", 0, true},
    {"Cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", "", 0.02, true},
    {"Nimbus Roman", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", "", 0, true},
    {"Nimbus Roman", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", "", 0.02, true},
    {"Inter wght 700", "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf", "wght=700", 0, false},
};

// Twice the signed area a polygon encloses (shoelace): negative for a clockwise outline.
double twiceSignedArea(const POLYGON& p) {
    double sum = 0;
    const size_t n = p.vertices.size();
    for (size_t j = 0; j < n; ++j) {
        const VECTOR& a = p.vertices[j];
        const VECTOR& b = p.vertices[(j + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

}  // namespace

class DrawnOutlineSolids : public testing::TestWithParam<DrawnFont> {};

// Every character with an outline builds, closes, and without a cut its front face covers the
// area the contours enclose (outer contours clockwise, holes counter-clockwise), so a contour
// left in the PostScript direction would show.
TEST_P(DrawnOutlineSolids, EveryCharacterClosesAndCoversItsArea) {
    const DrawnFont& f = GetParam();
    const double cut = f.cut;
    FontFace face;
    face.variation = f.variation;
    TTFont font(f.file, "", 3, 1, 1033, face);
    if (font.status != ERR_NONE) GTEST_SKIP() << f.name << " is not installed at " << f.file;
    AmbrelOptions options = quietOptions();
    options.frontFaceCut = options.backFaceCut = cut;
    options.frontSideCut = options.backSideCut = cut;
    for (uint16_t code : latinCodes()) {
        const uint16_t glyph = font.getGlyphIndex(code);
        if (font.NumContours(glyph) <= 0) continue;
        const std::string what = std::string(f.name) + ", cut " + std::to_string(cut) + ", code " + std::to_string(code);
        CharacterMesh mesh;
        buildCharacter(font, glyph, options, mesh);
        ASSERT_EQ(mesh.status, ERR_NONE) << what;
        EXPECT_FALSE(mesh.report.facesDropped) << what;
        for (const TRIANGLELIST* list : mesh.all()) EXPECT_TRUE(meshcheck::AllFinite(*list)) << what;
        if (!f.closedAndCovering) continue;
        EXPECT_TRUE(closed(mesh.all())) << what;
        if (cut != 0) continue;
        double enclosed = 0;
        for (const POLYGON& p : GlyphContours(font, glyph, options.resolution)) enclosed -= twiceSignedArea(p) / 2;
        double covered = 0;
        for (const TRIANGLE& t : Triangles(mesh.lists[0]))
            covered += std::fabs((t.vertex2.x - t.vertex1.x) * (t.vertex3.y - t.vertex1.y) -
                                 (t.vertex3.x - t.vertex1.x) * (t.vertex2.y - t.vertex1.y)) / 2;
        EXPECT_GT(enclosed, 0) << what;
        EXPECT_NEAR(covered, enclosed, 1e-9) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(CffAndVariableFonts, DrawnOutlineSolids, testing::ValuesIn(kDrawnFonts),
                         [](const testing::TestParamInfo<DrawnOutlineSolids::ParamType>& param) {
                             std::string name = param.param.name;
                             name += param.param.cut == 0 ? "NoCut" : "Cut002";
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// ---------------------------------------------------------------------------------------------
// The exact path keeps its files

namespace {

// Whether the bisector insets of a glyph by `cut` break any rule of the exact path, found by
// comparing every pair of edges: an inset turned inside out, an inset edge running against its
// outline edge, two edges of one inset that are not neighbours meeting (or neighbours folding back
// onto each other), an inset meeting another inset or any outline, or insets nested otherwise
// than their outlines.
bool insetsBreakARule(const TTFont& font, uint16_t glyph, const AmbrelOptions& options,
                      double cut) {
    std::vector<POLYGON> outlines, insets;
    for (uint16_t c = 0; c < font.NumContours(glyph); ++c) {
        POLYGON outline;
        PolygonizeFontContour(font, glyph, c, options.resolution, 0.0, outline);
        if (outline.numpoints() < 3) continue;
        POLYGON inset;
        outline.Shrink(inset, cut);
        if (inset.findOrientation() != outline.orientation) return true;
        for (size_t j = 0; j < outline.vertices.size(); ++j) {
            const size_t k = (j + 1) % outline.vertices.size();
            const VECTOR along = outline.vertices[k] - outline.vertices[j];
            if (!(Dot(inset.vertices[k] - inset.vertices[j], along) > 0)) return true;
        }
        outlines.push_back(outline);
        insets.push_back(inset);
    }
    for (size_t c = 0; c < insets.size(); ++c) {
        const std::vector<VECTOR>& a = insets[c].vertices;
        const size_t n = a.size();
        for (size_t i = 0; i < n; ++i) {
            const VECTOR& p = a[i];
            const VECTOR& q = a[(i + 1) % n];
            for (size_t d = 0; d < insets.size(); ++d) {
                for (const std::vector<VECTOR>* other : {&insets[d].vertices, &outlines[d].vertices}) {
                    const size_t m = other->size();
                    for (size_t j = 0; j < m; ++j) {
                        const VECTOR& r = (*other)[j];
                        const VECTOR& s = (*other)[(j + 1) % m];
                        if (other == &insets[c].vertices) {
                            if (j == i) continue;
                            if ((i + 1) % n == j || (j + 1) % n == i) {
                                // Neighbours share a point; they may only not run back over it.
                                const VECTOR& shared = (i + 1) % n == j ? q : p;
                                const VECTOR& u = (i + 1) % n == j ? p : q;
                                const VECTOR& v = (i + 1) % n == j ? s : r;
                                const double cross = (u.x - shared.x) * (v.y - shared.y) -
                                                     (v.x - shared.x) * (u.y - shared.y);
                                const double along = (u.x - shared.x) * (v.x - shared.x) +
                                                     (u.y - shared.y) * (v.y - shared.y);
                                if (cross == 0 && along > 0) return true;
                                continue;
                            }
                        }
                        if (SegmentsMeet(p, q, r, s)) return true;
                    }
                }
            }
        }
    }
    for (size_t c = 0; c < insets.size(); ++c) {
        for (size_t d = 0; d < insets.size(); ++d) {
            if (c != d && insets[c].isInside(insets[d]) != outlines[c].isInside(outlines[d])) {
                return true;
            }
        }
    }
    return false;
}

struct RecordedFile {
    const char* fixture;
    const char* font;
};

// Reads a file of recorded hashes: its option words (from the first line, after "options: ")
// and, per character, the builders' status and the hash.
struct Recording {
    std::vector<std::string> words;
    std::vector<std::tuple<uint16_t, uint16_t, std::string>> characters;
};

Recording readRecording(const std::string& path) {
    Recording recording;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    const size_t at = line.find("options: ");
    std::istringstream words(at == std::string::npos ? "" : line.substr(at + 9));
    for (std::string word; words >> word;) recording.words.push_back(word);
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        unsigned code = 0, status = 0;
        std::string hash;
        fields >> code >> status >> hash;
        recording.characters.emplace_back(static_cast<uint16_t>(code), static_cast<uint16_t>(status),
                                          hash);
    }
    return recording;
}

const RecordedFile kRecordedFiles[] = {
    {"DejaVuSans-flat.txt", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"DejaVuSans-round.txt", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"LiberationSans-Regular-flat.txt",
     "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
    {"LiberationSans-Regular-round.txt",
     "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
};

void PrintTo(const RecordedFile& file, std::ostream* out) { *out << file.fixture; }

class ExactPath : public testing::TestWithParam<RecordedFile> {};

}  // namespace

// The files recorded before the robust path existed, for DejaVu Sans and Liberation Sans with
// cut=0.02 and both bevel types: every character that keeps the exact path gives the same file
// byte for byte. A character that built before takes the other path exactly when its insets break
// a rule of the exact path, as a check of every pair of edges decides; one that failed before
// takes it always; plain letters keep the exact path.
TEST_P(ExactPath, KeepsTheRecordedFileOfEveryCharacterItBuilds) {
    const RecordedFile& r = GetParam();
    const std::string plainLetters = "HILOTilo";
    TTFont font(r.font, "", MS);
    if (font.status != ERR_NONE) GTEST_SKIP() << r.font << " is not installed";
    const Recording recording = readRecording(std::string(AMBREL_SOURCE_DIR) +
                                              "/tests/fixtures/exact_path/" + r.fixture);
    ASSERT_EQ(recording.characters.size(), 158u);
    AmbrelOptions options;
    int errorCode = 0, errorIndex = 0;
    ASSERT_EQ(ParseOptions(recording.words, options, errorCode, errorIndex), 1);
    options.verbose = 0;
    options.outputFormat = POV;
    for (const auto& [code, status, hash] : recording.characters) {
        const std::string what = "code " + std::to_string(code);
        uint16_t now = ERR_NONE;
        GlyphReport report;
        const std::string file = glyphfile::Write(font, code, options, now, &report);
        ASSERT_EQ(now, ERR_NONE) << what;
        EXPECT_FALSE(report.facesDropped) << what;
        const bool exact = report.frontExact && report.backExact;
        if (status == ERR_NONE) {
            const bool broken =
                insetsBreakARule(font, font.getGlyphIndex(code), options, options.frontFaceCut);
            EXPECT_EQ(exact, !broken) << what;
        } else {
            EXPECT_FALSE(exact) << what;
        }
        if (exact) {
            EXPECT_EQ(glyphfile::Hash(file), hash) << what;
        }
        if (plainLetters.find(static_cast<char>(code)) != std::string::npos) {
            EXPECT_TRUE(exact) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DejaVuAndLiberationSans, ExactPath, testing::ValuesIn(kRecordedFiles),
                         [](const testing::TestParamInfo<RecordedFile>& param) {
                             std::string name = param.param.fixture;
                             name = name.substr(0, name.find('.'));
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

// ---------------------------------------------------------------------------------------------
// The robust path on small glyphs

namespace {

// Glyphs (1000 units per em) whose insets by a cut of 0.02 em break the exact path's rules.
struct RobustCase {
    const char* name;
    std::vector<Contour> contours;
    bool keepsAFace;
    // The height of the bevel's top, as a fraction of the side cut: 1 where a face is left, the
    // ridge of the roof where the cut takes everything.
    double ridge;
};

const std::vector<RobustCase>& robustCases() {
    static const std::vector<RobustCase> cases = {
        // thinner than twice the cut: the inset turns inside out and nothing of the face is left
        {"bar", {{{0, 0}, {0, 30}, {1000, 30}, {1000, 0}}}, false, 0.75},
        // exactly twice the cut: the offset shrinks to a line, and the ridge reaches the face
        {"bar of twice the cut", {{{0, 0}, {0, 40}, {1000, 40}, {1000, 0}}}, false, 1},
        // a ring whose wall is thinner than twice the cut: outline and hole insets cross
        {"thin ring", {clockwiseSquare(0, 1000), counterClockwiseSquare(30, 970)}, false, 0.75},
        // a tab thinner than twice the cut on a thick block: its inset crosses itself
        {"tab",
         {{{0, 0}, {0, 300}, {495, 300}, {495, 400}, {505, 400}, {505, 300}, {1000, 300}, {1000, 0}}},
         true, 1},
        // an I with hairline serifs
        {"serif I",
         {{{200, 0}, {200, 30}, {400, 30}, {400, 970}, {200, 970}, {200, 1000}, {800, 1000},
           {800, 970}, {600, 970}, {600, 30}, {800, 30}, {800, 0}}},
         true, 1},
        // two overlapping squares, as components of a composite may overlap
        {"overlap", {clockwiseSquare(0, 600), clockwiseSquare(400, 1000)}, true, 1},
    };
    return cases;
}

// Twice the signed area of a triangle in the x-y plane.
double twiceArea(const TRIANGLE& t) {
    return (t.vertex2.x - t.vertex1.x) * (t.vertex3.y - t.vertex1.y) -
           (t.vertex3.x - t.vertex1.x) * (t.vertex2.y - t.vertex1.y);
}

double distanceToSegment(const VECTOR& p, const VECTOR& a, const VECTOR& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool sameVector(const VECTOR& a, const VECTOR& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Checks one side's face and bevel of a robust glyph: they tile the glyph's area exactly once, the
// bevel runs from outline points at the wall level up to the face plane, each point standing at
// least as far inside as its height asks of the chamfer (its fraction of the side cut times the
// cut), its top (a ridge where no face is left) at `ridge` times the side cut within 1 %, and its
// normals follow the bevel type.
void expectRobustSide(const std::vector<POLYGON>& outlines, double area, const TRIANGLELIST& face,
                      const TRIANGLELIST& bevel, double zFace, double zWall, double cut,
                      uint16_t bevelType, double ridge, const std::string& what) {
    const double up = zFace > zWall ? 1 : -1;
    double covered = 0;
    for (const TRIANGLE& t : Triangles(face)) {
        covered += std::fabs(twiceArea(t)) / 2;
        for (const VECTOR* v : {&t.vertex1, &t.vertex2, &t.vertex3}) EXPECT_EQ(v->z, zFace) << what;
    }
    double top = 0;
    for (const TRIANGLE& t : Triangles(bevel)) {
        EXPECT_GT(twiceArea(t), 0) << what;
        covered += twiceArea(t) / 2;
        const VECTOR* corners[3] = {&t.vertex1, &t.vertex2, &t.vertex3};
        const VECTOR* normals[3] = {&t.normal1, &t.normal2, &t.normal3};
        for (int k = 0; k < 3; ++k) {
            const VECTOR& v = *corners[k];
            double nearest = 1e9;
            bool outlinePoint = false;
            for (const POLYGON& outline : outlines) {
                const size_t n = outline.vertices.size();
                for (size_t j = 0; j < n; ++j) {
                    nearest = std::min(nearest, distanceToSegment(v, outline.vertices[j],
                                                                  outline.vertices[(j + 1) % n]));
                    outlinePoint |= v.x == outline.vertices[j].x && v.y == outline.vertices[j].y;
                }
            }
            const double rise = (v.z - zWall) / (zFace - zWall);
            top = std::max(top, rise);
            if (v.z == zWall) {
                EXPECT_TRUE(outlinePoint) << what;
            } else {
                EXPECT_GT(rise, 0) << what;
                EXPECT_LE(rise, 1) << what;
                EXPECT_GE(nearest, rise * cut - 1e-3 * cut) << what;
            }
        }
        const VECTOR faceNormal(0, 0, up);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(normals[k]->Length(), 1, 1e-12) << what;
        VECTOR facet = Cross(t.vertex2 - t.vertex1, t.vertex3 - t.vertex1).Normalized();
        if (facet.z * up < 0) facet = -1.0 * facet;
        const bool level = t.vertex1.z == t.vertex2.z && t.vertex2.z == t.vertex3.z;
        if (level) {
            // Where the band closes flat over a vanished part it is shaded as its plane.
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(sameVector(*normals[k], faceNormal)) << what;
        } else if (bevelType == FLAT) {
            EXPECT_TRUE(sameVector(t.normal1, t.normal2) && sameVector(t.normal2, t.normal3)) << what;
            EXPECT_GT(t.normal1.z * up, 0) << what;
            EXPECT_NEAR(Dot(t.normal1, t.vertex2 - t.vertex1), 0, 1e-12) << what;
            EXPECT_NEAR(Dot(t.normal1, t.vertex3 - t.vertex1), 0, 1e-12) << what;
        } else {
            // Face corners carry the face normal, wall corners a wall normal and the steps between
            // a blend that turns from one to the other, unless that would leave the side the
            // triangle faces: then it is blended toward the facet normal.
            for (int k = 0; k < 3; ++k) {
                EXPECT_GT(Dot(*normals[k], facet), 0.04) << what;
                if (Dot(*normals[k], facet) < 0.9999 && normals[k]->z * up > 0) continue;
                if (corners[k]->z == zFace) {
                    EXPECT_TRUE(sameVector(*normals[k], faceNormal)) << what;
                } else if (corners[k]->z == zWall) {
                    EXPECT_EQ(normals[k]->z, 0) << what;
                }
            }
        }
    }
    EXPECT_NEAR(top, ridge, 0.01) << what;
    EXPECT_NEAR(covered, area, 1e-12) << what;
}

}  // namespace

// Where the insets break the rules, each side's face and bevel come from real offsets: the solid
// closes, face and bevel tile the glyph's area, the bevel rises from the outline at the wall level
// as the chamfer's roof does, to the face or to a ridge where nothing of the face is left, and the
// walls are exactly those of CreateSides.
TEST(RobustBevels, FacesAndBandsTileTheGlyphAndMeetTheWalls) {
    std::vector<std::vector<Contour>> glyphs;
    for (const RobustCase& c : robustCases()) glyphs.push_back(c.contours);
    const TTFont font = fontOf(glyphs, 1000);
    for (uint16_t bevelType : {FLAT, ROUND}) {
        for (size_t i = 0; i < robustCases().size(); ++i) {
            const RobustCase& c = robustCases()[i];
            const std::string what = std::string(c.name) + (bevelType == FLAT ? ", flat" : ", round");
            const uint16_t glyph = static_cast<uint16_t>(i + 1);
            AmbrelOptions options = quietOptions();
            options.frontFaceCut = options.backFaceCut = 0.02;
            options.frontSideCut = options.backSideCut = 0.02;
            options.bevelType = bevelType;
            // The contours as they stand: overlapping squares would otherwise be filled first.
            options.fillRule = CONTOURS;
            const VECTOR placement(0.5, -0.25, 0);
            CharacterMesh mesh;
            buildCharacter(font, glyph, options, mesh, placement);
            ASSERT_EQ(mesh.status, ERR_NONE) << what;
            EXPECT_FALSE(mesh.report.frontExact) << what;
            EXPECT_FALSE(mesh.report.backExact) << what;
            EXPECT_FALSE(mesh.report.facesDropped) << what;
            EXPECT_TRUE(closed(mesh.all())) << what;
            EXPECT_EQ(mesh.lists[0].count > 0, c.keepsAFace) << what;
            EXPECT_EQ(mesh.lists[1].count > 0, c.keepsAFace) << what;

            GlyphMesh exact;
            buildGlyph(font, glyph, options, exact, placement);
            const std::vector<TRIANGLE> walls = Triangles(mesh.lists[4]);
            const std::vector<TRIANGLE> exactWalls = Triangles(exact.sides);
            ASSERT_EQ(walls.size(), exactWalls.size()) << what;
            for (size_t t = 0; t < walls.size(); ++t) {
                EXPECT_TRUE(sameVector(walls[t].vertex1, exactWalls[t].vertex1) &&
                            sameVector(walls[t].vertex2, exactWalls[t].vertex2) &&
                            sameVector(walls[t].vertex3, exactWalls[t].vertex3) &&
                            sameVector(walls[t].normal1, exactWalls[t].normal1) &&
                            sameVector(walls[t].normal3, exactWalls[t].normal3))
                    << what << ", wall " << t;
            }

            std::vector<POLYGON> outlines(c.contours.size());
            double area = 0;
            for (size_t k = 0; k < outlines.size(); ++k) {
                PolygonizeFontContour(font, glyph, static_cast<uint16_t>(k), 5, 0.0, outlines[k]);
                outlines[k].Translate(placement);
                const std::vector<VECTOR>& p = outlines[k].vertices;
                for (size_t j = 0; j < p.size(); ++j) {
                    const VECTOR& q = p[(j + 1) % p.size()];
                    area -= (p[j].x * q.y - q.x * p[j].y) / 2;
                }
            }
            expectRobustSide(outlines, area, mesh.lists[0], mesh.lists[2], 0.1, 0.08, 0.02,
                             bevelType, c.ridge, what + ", front");
            expectRobustSide(outlines, area, mesh.lists[1], mesh.lists[3], -0.1, -0.08, 0.02,
                             bevelType, c.ridge, what + ", back");
        }
    }
}

// A glyph whose faces cannot be built at all (its second contour runs back and forth along a
// line, enclosing nothing) keeps exactly its walls, with and without a cut, and says so.
TEST(RobustBevels, GlyphWithoutAnyFaceKeepsItsWallsAlone) {
    for (double cut : {0.0, 0.02}) {
        AmbrelOptions options = quietOptions();
        options.frontFaceCut = options.backFaceCut = cut;
        options.frontSideCut = options.backSideCut = cut;
        // Taken as it stands: filled, the contour without area would simply vanish.
        options.fillRule = CONTOURS;
        CharacterMesh mesh;
        buildCharacter(fixtureFont(), kNoEar, options, mesh);
        ASSERT_EQ(mesh.status, ERR_NONE) << cut;
        EXPECT_TRUE(mesh.report.facesDropped) << cut;
        for (int list = 0; list < 4; ++list) EXPECT_EQ(mesh.lists[list].count, 0) << cut;
        TRIANGLELIST frontBevels, backBevels, sides;
        ASSERT_EQ(CreateSides(GlyphContours(fixtureFont(), kNoEar, options.resolution), options,
                              VECTOR(), frontBevels, backBevels, sides),
                  ERR_NONE);
        EXPECT_EQ(mesh.lists[4].count, sides.count) << cut;
        EXPECT_GT(sides.count, 0) << cut;
    }
}

// With bevel-segments=6 a square's bevel is six bands along a quarter circle: its points stand on
// seven levels, each as far in as the circle asks at its height, and under ROUND each carries the
// circle's normal there; FLAT shades each band as its plane.
TEST(RobustBevels, SegmentsFollowAQuarterCircle) {
    const TTFont font = fontOf({{clockwiseSquare(0, 1000)}}, 1000);
    const double cut = 0.04;
    const double pi = std::acos(-1.0);
    for (uint16_t bevelType : {FLAT, ROUND}) {
        const std::string what = bevelType == FLAT ? "flat" : "round";
        AmbrelOptions options = quietOptions();
        options.frontFaceCut = options.backFaceCut = cut;
        options.frontSideCut = options.backSideCut = cut;
        options.bevelType = bevelType;
        options.bevelSegments = 6;
        CharacterMesh mesh;
        buildCharacter(font, 1, options, mesh);
        ASSERT_EQ(mesh.status, ERR_NONE) << what;
        EXPECT_FALSE(mesh.report.frontExact) << what;
        EXPECT_TRUE(closed(mesh.all())) << what;
        std::set<double> levels;
        for (const TRIANGLE& t : Triangles(mesh.lists[2])) {
            const VECTOR* corners[3] = {&t.vertex1, &t.vertex2, &t.vertex3};
            const VECTOR* normals[3] = {&t.normal1, &t.normal2, &t.normal3};
            for (int k = 0; k < 3; ++k) {
                const VECTOR& v = *corners[k];
                levels.insert(v.z);
                const double rise = (v.z - 0.06) / cut;
                const double inset = std::min({v.x, v.y, 1 - v.x, 1 - v.y});
                EXPECT_NEAR((1 - inset / cut) * (1 - inset / cut) + rise * rise, 1, 1e-6) << what;
                if (bevelType == ROUND) {
                    EXPECT_NEAR(normals[k]->z, rise, 1e-9) << what;
                } else {
                    EXPECT_TRUE(sameVector(*normals[k], t.normal1)) << what;
                }
            }
        }
        ASSERT_EQ(levels.size(), 7u) << what;
        size_t step = 0;
        for (double z : levels) {
            EXPECT_NEAR(z, 0.06 + cut * std::sin(pi / 12 * double(step++)), 1e-12) << what;
        }
    }
    // An overhang (a negative cut) has no profile: the segments change nothing.
    for (uint16_t segments : {1, 6}) {
        AmbrelOptions overhang = quietOptions();
        overhang.frontFaceCut = overhang.frontSideCut = -0.02;
        overhang.bevelSegments = segments;
        CharacterMesh built;
        buildCharacter(font, 1, overhang, built);
        ASSERT_EQ(built.status, ERR_NONE) << segments;
        EXPECT_TRUE(built.report.frontExact) << segments;
        EXPECT_EQ(built.lists[2].count, 8) << segments;
    }
    // However many segments are asked for, a bevel has at most 64: 65 levels of points.
    AmbrelOptions options = quietOptions();
    options.frontFaceCut = options.frontSideCut = cut;
    options.bevelSegments = 65535;
    CharacterMesh mesh;
    buildCharacter(font, 1, options, mesh);
    ASSERT_EQ(mesh.status, ERR_NONE);
    std::set<double> levels;
    for (const TRIANGLE& t : Triangles(mesh.lists[2])) {
        for (const VECTOR* v : {&t.vertex1, &t.vertex2, &t.vertex3}) levels.insert(v->z);
    }
    EXPECT_EQ(levels.size(), 65u);
}

// The dotted circle of Noto Sans Khmer Thin is made of dots of about 0.014 em radius: once the cut
// passes that radius nothing of their faces is left, however far the cut goes past it: the
// bisector insets of the dots then pass through their centres and come out simple and of their
// winding, but every inset edge runs against its outline edge, so the dots go the robust way and
// each dot's bevels rise to a point.
TEST(RobustBevels, DotsThinnerThanTheCutKeepNoFace) {
    TTFont font("/usr/share/fonts/truetype/noto/NotoSansKhmer-Thin.ttf", "", MS);
    if (font.status != ERR_NONE) GTEST_SKIP() << "Noto Sans Khmer Thin is not installed";
    const uint16_t glyph = font.getGlyphIndex(0x25cc);
    ASSERT_GT(font.NumContours(glyph), 8);
    for (double cut : {0.015, 0.02, 0.03}) {
        const std::string what = "cut " + std::to_string(cut);
        AmbrelOptions options = quietOptions();
        options.frontFaceCut = options.backFaceCut = cut;
        options.frontSideCut = options.backSideCut = cut;
        CharacterMesh mesh;
        buildCharacter(font, glyph, options, mesh);
        ASSERT_EQ(mesh.status, ERR_NONE) << what;
        EXPECT_FALSE(mesh.report.facesDropped) << what;
        EXPECT_EQ(mesh.lists[0].count, 0) << what;
        EXPECT_EQ(mesh.lists[1].count, 0) << what;
        EXPECT_GT(mesh.lists[2].count, 0) << what;
        EXPECT_TRUE(closed(mesh.all())) << what;
    }
}

// FreeMono's bar, macron and division sign have strokes exactly 0.04 em wide: at a cut of 0.02 the
// offset of each stroke shrinks to a line, which encloses nothing. The bevels then close over the
// strokes with no face left there, just as a hair above or below that cut, and the solid closes.
TEST(RobustBevels, StrokesExactlyTwiceTheCutKeepTheirBevels) {
    TTFont font("/usr/share/fonts/truetype/freefont/FreeMono.ttf", "", MS);
    if (font.status != ERR_NONE) GTEST_SKIP() << "FreeMono is not installed";
    for (uint16_t code : {0x7c, 0xaf, 0xf7}) {
        for (double cut : {0.019999, 0.02, 0.020001}) {
            const std::string what = "code " + std::to_string(code) + ", cut " + std::to_string(cut);
            AmbrelOptions options = quietOptions();
            options.frontFaceCut = options.backFaceCut = cut;
            options.frontSideCut = options.backSideCut = cut;
            CharacterMesh mesh;
            buildCharacter(font, font.getGlyphIndex(code), options, mesh);
            ASSERT_EQ(mesh.status, ERR_NONE) << what;
            EXPECT_FALSE(mesh.report.facesDropped) << what;
            EXPECT_GT(mesh.lists[2].count, 0) << what;
            EXPECT_GT(mesh.lists[3].count, 0) << what;
            EXPECT_TRUE(closed(mesh.all())) << what;
        }
    }
}

// Keeps what the builders report, to see that all of it goes there and none to the console.
class RecordingProgress : public Progress {
public:
    void Spin(char character) override { text += character; }
    void TakeBack() override { text += "<take back>"; }
    std::string text;
};

// The spinner of a verbose run, and the backspace for an ear search that gave up, go to the
// progress handed in; the builder itself writes nothing.
TEST(CreateGlyph, ReportsProgressOnlyToTheProgressItIsGiven) {
    const struct {
        const char* name;
        uint16_t glyph;
        uint16_t verbose;
        const char* expected;
    } cases[] = {
        {"square, verbose", kSquare, 1, "/\b/\b"},
        {"square, quiet", kSquare, 0, ""},
        {"glyph without an ear, verbose", kNoEar, 1, "/\b/\b/<take back>/<take back>"},
        {"glyph without an ear, quiet", kNoEar, 0, ""},
    };
    for (const auto& c : cases) {
        AmbrelOptions options = quietOptions();
        options.verbose = c.verbose;
        // The glyph without an ear taken as it stands, so that its ear search gives up.
        options.fillRule = CONTOURS;
        CharacterMesh mesh;
        RecordingProgress progress;
        testing::internal::CaptureStdout();
        mesh.status = CreateGlyph(GlyphContours(fixtureFont(), c.glyph, options.resolution),
                                  options, VECTOR(), mesh.lists[0], mesh.lists[1], mesh.lists[2],
                                  mesh.lists[3], mesh.lists[4], mesh.report, &progress);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        ASSERT_EQ(mesh.status, ERR_NONE) << c.name;
        EXPECT_EQ(progress.text, c.expected) << c.name;
    }
}

// The spinner text of ear searches of the given numbers of steps, one search after another.
std::string spinnerText(const std::vector<int>& searches) {
    std::string text;
    for (int steps : searches) {
        for (int k = 0; k < steps; ++k) {
            text += "/-\\|"[k % 4];
            text += '\b';
        }
    }
    return text;
}

// A glyph of several outlines is cut contour by contour, each contour's front polygon and then
// its back polygon. DejaVu Serif's "%" has two rings and a slash between them: its front and back
// faces take 79, 79, 1, 1, 79 and 79 ear searches beyond their last triangle.
TEST(CreateGlyph, CutsTheFrontAndThenTheBackPolygonOfEachContour) {
    TTFont font("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "", MS);
    ASSERT_EQ(font.status, ERR_NONE);
    const uint16_t glyph = font.getGlyphIndex('%');
    const struct {
        const char* name;
        uint16_t frontFace;
        uint16_t backFace;
        std::vector<int> searches;
    } cases[] = {
        {"both faces", 1, 1, {79, 79, 1, 1, 79, 79}},
        {"front face only", 1, 0, {79, 1, 79}},
        {"back face only", 0, 1, {79, 1, 79}},
    };
    for (const auto& c : cases) {
        AmbrelOptions options;
        options.frontFaceOn = c.frontFace;
        options.backFaceOn = c.backFace;
        CharacterMesh mesh;
        RecordingProgress progress;
        mesh.status = CreateGlyph(GlyphContours(font, glyph, options.resolution), options,
                                  VECTOR(), mesh.lists[0], mesh.lists[1], mesh.lists[2],
                                  mesh.lists[3], mesh.lists[4], mesh.report, &progress);
        ASSERT_EQ(mesh.status, ERR_NONE) << c.name;
        EXPECT_EQ(progress.text, spinnerText(c.searches)) << c.name;
    }
}

// Whichever nothrow allocation fails while a glyph is built, on the exact path and on the robust
// one, CreateGlyph answers ERR_OUT_OF_MEMORY, or, where the failure did no harm, gives the same
// triangles as without it: never success with triangles missing. In sanitizer builds every
// triangle and list node is such an allocation; in plain builds the chunks of their storage are.
TEST(CreateGlyph, ReportsEveryFailedAllocation) {
    const TTFont font = fontOf({{clockwiseSquare(0, 600), clockwiseSquare(400, 1000)}}, 1000);
    const struct {
        double cut;
        bool exact;
    } cases[] = {{0, true}, {0.02, false}, {-0.02, false}};
    // The overlapping squares as they stand (for the paths above), and filled into one region.
    for (const uint16_t rule : {CONTOURS, NONZERO}) {
        for (const auto& c : cases) {
            AmbrelOptions options = quietOptions();
            options.frontFaceCut = options.backFaceCut = c.cut;
            options.frontSideCut = options.backSideCut = 0.02;
            options.fillRule = rule;
            const std::vector<POLYGON> contours = GlyphContours(font, 1, options.resolution);
            const auto build = [&](CharacterMesh& mesh) {
                mesh.status = CreateGlyph(contours, options, VECTOR(), mesh.lists[0],
                                          mesh.lists[1], mesh.lists[2], mesh.lists[3],
                                          mesh.lists[4], mesh.report);
            };
            CharacterMesh whole;
            long allocations = 0;
            {
                FailingAllocation counting(-1);
                build(whole);
                allocations = counting.count();
            }
            ASSERT_EQ(whole.status, ERR_NONE) << c.cut;
            if (rule == CONTOURS) {
                ASSERT_EQ(whole.report.frontExact, c.exact) << c.cut;
            }
            ASSERT_EQ(whole.report.filled, rule != CONTOURS) << c.cut;
            ASSERT_FALSE(whole.report.facesDropped) << c.cut;
            ASSERT_GT(allocations, 0) << c.cut;
            for (long failing = 0; failing < allocations; ++failing) {
                CharacterMesh mesh;
                {
                    FailingAllocation failure(failing);
                    build(mesh);
                }
                const std::string what = "rule " + std::to_string(rule) + ", cut " +
                                         std::to_string(c.cut) + ", allocation " +
                                         std::to_string(failing) + " of " +
                                         std::to_string(allocations);
                if (mesh.status == ERR_OUT_OF_MEMORY) continue;
                ASSERT_EQ(mesh.status, ERR_NONE) << what;
                for (int list = 0; list < 5; ++list) {
                    EXPECT_EQ(mesh.lists[list].count, whole.lists[list].count) << what;
                }
            }
        }
    }
}

// A negative cut makes the faces overhang the walls. Where the bisector insets of two contours
// cross, the overhang comes from the real offset of each region too, and the solid still closes.
TEST(RobustBevels, OverhangingFacesCloseWhereOutwardInsetsCross) {
    const TTFont font = fontOf({{clockwiseSquare(0, 600), clockwiseSquare(400, 1000)},
                                {{{0, 0}, {0, 1000}, {100, 1000}, {100, 0}},
                                 {{130, 0}, {130, 1000}, {230, 1000}, {230, 0}}}},
                               1000);
    for (uint16_t glyph : {1, 2}) {
        for (uint16_t bevelType : {FLAT, ROUND}) {
            AmbrelOptions options = quietOptions();
            options.frontFaceCut = options.backFaceCut = -0.02;
            options.frontSideCut = options.backSideCut = 0.02;
            options.bevelType = bevelType;
            // The overlapping squares as they stand.
            options.fillRule = CONTOURS;
            CharacterMesh mesh;
            buildCharacter(font, glyph, options, mesh);
            const std::string what = "glyph " + std::to_string(glyph);
            ASSERT_EQ(mesh.status, ERR_NONE) << what;
            EXPECT_FALSE(mesh.report.frontExact) << what;
            EXPECT_FALSE(mesh.report.facesDropped) << what;
            EXPECT_TRUE(closed(mesh.all())) << what;
            // The underside of the overhang faces away from the face.
            if (bevelType != FLAT) continue;
            for (const TRIANGLE& t : Triangles(mesh.lists[2])) EXPECT_LE(t.normal1.z, 0) << what;
        }
    }
}

// Outlines a damaged font may hold (crossing themselves, running back over themselves, folded
// to a line, made of two points) neither crash nor hang either path: the status is ERR_NONE,
// every number is finite, and the walls are there.
TEST(RobustBevels, DamagedOutlinesNeitherCrashNorHang) {
    const std::vector<std::vector<Contour>> glyphs = {
        {{{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}}},                              // bow tie
        {{{500, 1000}, {800, 0}, {0, 600}, {1000, 600}, {200, 0}}},                  // pentagram
        {{{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}}},
        {clockwiseSquare(0, 1000), clockwiseSquare(0, 1000)},                        // twice over
        {clockwiseSquare(0, 1000), counterClockwiseSquare(0, 500)},                  // hole on it
        {{{0, 0}, {500, 500}, {1000, 1000}}, clockwiseSquare(0, 1000)},              // a line
        {{{0, 0}, {30, 1000}, {60, 0}, {90, 1000}, {120, 0}, {150, 1000}, {180, 0}}},  // zigzag
    };
    const TTFont font = fontOf(glyphs, 1000);
    for (double cut : {0.0, 0.02, -0.02, 0.3}) {
        for (uint16_t glyph = 1; glyph <= glyphs.size(); ++glyph) {
            const std::string what = "glyph " + std::to_string(glyph) + ", cut " + std::to_string(cut);
            AmbrelOptions options = quietOptions();
            options.frontFaceCut = options.backFaceCut = cut;
            options.frontSideCut = options.backSideCut = 0.02;
            CharacterMesh mesh;
            buildCharacter(font, glyph, options, mesh);
            ASSERT_EQ(mesh.status, ERR_NONE) << what;
            EXPECT_GT(mesh.lists[4].count, 0) << what;
            for (const TRIANGLELIST* list : mesh.all()) EXPECT_TRUE(meshcheck::AllFinite(*list)) << what;
        }
    }
}
