/*
 * Checks how glyph contours are judged clean or defective, how defective ones are refilled under
 * the non-zero and even-odd rules, and what solid is then built from them. One table of hand-made
 * glyphs drives the defect check, the filled loops and the finished solids, so an entry's defect
 * and areas must hold in all three. Areas are the main measure: signed areas of loops for a
 * region, and triangle areas seen from the front for a solid. Real fonts complete the picture:
 * glyphs found clean must reproduce recorded file hashes, and the others must be exactly the
 * listed ones. Those font tests skip themselves when a font is absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "build.h"
#include "fill_region.h"
#include "parse.h"
#include "support/font_contours.h"
#include "support/glyph_file.h"
#include "support/mesh_check.h"
#include "truetype.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

// The depth of 0.25 is a marker: the fill test looks for exactly this z on each resulting vertex,
// so a region that lost its depth would show up.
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

// Shoelace sum in which j trails i by one and starts at the last point, so the closing edge is
// included. The clockwise Box(0, 0, 2, 2) adds 0, 0, -4 and -4, giving -4. Without points n - 1
// wraps round, but the loop body never runs and the result is 0.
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
    // Subtracting turns clockwise outlines into positive area and holes into negative. For the
    // clean ring the outline has -9 and the hole +1, so the sum is 9 - 1 = 8.
    double area = 0;
    for (const POLYGON& p : region) area -= SignedArea(p);
    return area;
}

// The defect is the single kind expected from FindContourDefect. The two areas differ only where
// contours cover one another, since that is where the winding number and the parity disagree.
struct GlyphCase {
    const char* name;
    std::vector<Points> contours;
    uint16_t defect;    // what the cleanness test finds
    double nonzero;     // the area filled under the non-zero rule
    double evenodd;     // and under the even-odd rule
};

const std::vector<GlyphCase>& Cases() {
    // Built once on first use and shared by three tests. The overlapping squares fill 4 + 4 - 1 =
    // 7 under non-zero, but 4 + 4 - 2 = 6 under even-odd, which leaves the shared unit square
    // empty. For the stroke, the outline less its counters is 24 - 6 = 18; non-zero adds the 1.5
    // of stroke inside the counters, and even-odd also removes the 1 where the stroke runs over
    // solid parts, giving 19.5 and 18.5.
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
        {"hole reached through a slit of no width",
         {{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 1}, {2, 1},
           {2, 0}}},
         DEFECT_SELF_CONTACT, 12, 12},
    };
    return cases;
}

TEST(FillRegion, FindsTheFirstDefectOfEachGlyph) {
    for (const GlyphCase& c : Cases()) {
        std::vector<POLYGON> contours;
        for (const Points& p : c.contours) contours.push_back(Contour(p));
        // Comparing names rather than numbers makes a failure readable, and the std::string on one
        // side makes this a comparison of text, not of pointers.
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
            // The assertion leaves the whole test when filling fails, because the checks below
            // mean nothing without a region.
            ASSERT_TRUE(FillContours(contours, rule, region));
            // The result goes back through the same defect check as the input, so filling must
            // yield loops that would not need filling again.
            const ContourDefect d = FindContourDefect(region);
            EXPECT_EQ(d.kind, DEFECT_NONE) << DefectName(d.kind) << " in loop " << d.contour;
            // Pinch points move by about 1e-6 em, which costs about that much area per unit of
            // the edges beside them.
            EXPECT_NEAR(FilledArea(region), rule == NONZERO ? c.nonzero : c.evenodd, 1e-5);
            for (const POLYGON& loop : region) {
                // Orientation 0 stands for clockwise and 1 for counter-clockwise or no area, the
                // same convention that POLYGON finds for itself. A loop whose stored orientation
                // disagreed with its points would be cut with the wrong winding.
                EXPECT_EQ(loop.orientation, SignedArea(loop) >= 0 ? 1 : 0);
                for (const VECTOR& v : loop.vertices) EXPECT_EQ(v.z, 0.25);
            }
        }
    }
}

TEST(FillRegion, KeepsTheContoursExactCoordinates) {
    // Points off the grid by less than a grid unit come back exactly as they went in.
    const double t = 1.0 / 3.0;
    // Two squares of side 2t, offset by t. The corners (2t, 2t) and (t, t) lie inside the union
    // and vanish, while the edges cross at (t, 2t) and (2t, t): three corners from each square
    // plus two crossings make eight points.
    std::vector<POLYGON> contours = {Contour({{0, 0}, {0, 2 * t}, {2 * t, 2 * t}, {2 * t, 0}}),
                                     Contour({{t, t}, {t, 3 * t}, {3 * t, 3 * t}, {3 * t, t}})};
    std::vector<POLYGON> region;
    ASSERT_TRUE(FillContours(contours, NONZERO, region));
    ASSERT_EQ(region.size(), 1u);
    int kept = 0;
    for (const VECTOR& v : region[0].vertices) {
        for (const POLYGON& c : contours) {
            // The comparison is exact on purpose, since a tolerance would hide coordinates that
            // had been rounded to the grid. No corner belongs to both squares, so a kept corner
            // counts once.
            for (const VECTOR& w : c.vertices) kept += v.x == w.x && v.y == w.y;
        }
    }
    // Six corners of the union are contour corners; the two crossings are new.
    EXPECT_EQ(region[0].vertices.size(), 8u);
    EXPECT_EQ(kept, 6);
}

TEST(FillRegion, ZeroAreaPartsVanishAndFarPointsFail) {
    std::vector<POLYGON> region;
    // Three points on one line enclose nothing, which counts as success with an empty region, not
    // as a failure.
    ASSERT_TRUE(FillContours({Contour({{0, 0}, {1, 1}, {2, 2}})}, NONZERO, region));
    EXPECT_TRUE(region.empty());
    EXPECT_FALSE(FillContours({Contour({{0, 0}, {0, 1e12}, {1, 0}})}, NONZERO, region));
    // The defect check already reports a coordinate of 1e7 as out of range, well below the 1e12
    // that makes filling fail above.
    EXPECT_EQ(FindContourDefect({Contour({{0, 0}, {0, 1e7}, {1, 0}})}).kind, DEFECT_OUT_OF_RANGE);
    EXPECT_EQ(FindContourDefect({}).kind, DEFECT_NONE);
}

// The area of the triangles seen from the front, each counted once.
double CoveredArea(const TRIANGLELIST& list) {
    // Only x and y enter the cross product, so a triangle seen edge-on adds nothing, and the
    // absolute value makes its winding irrelevant. Corners (0, 0), (2, 0) and (0, 2) give 4 / 2 =
    // 2. Overlapping triangles are counted twice, so surplus cover raises the sum.
    double area = 0;
    for (const TRIANGLE& t : meshcheck::Triangles(list)) {
        const VECTOR u = t.vertex2 - t.vertex1;
        const VECTOR v = t.vertex3 - t.vertex1;
        area += std::fabs(u.x * v.y - u.y * v.x) / 2;
    }
    return area;
}

// Every crafted glyph, built by CreateGlyph under each rule without and with a bevel, is one
// closed solid whose front face and front bevel cover the area the rule fills, and only the
// glyphs that are not clean are filled.
TEST(FilledGlyphs, AreClosedSolidsOfTheFilledArea) {
    for (const GlyphCase& c : Cases()) {
        std::vector<POLYGON> contours;
        for (const Points& p : c.contours) {
            contours.push_back(Contour(p));
            contours.back().SetDepth(0);
        }
        for (uint16_t rule : {NONZERO, EVENODD}) {
            // The same four cut options get either 0, for no bevel, or 0.02, so each glyph is
            // built four times: two rules by two cuts.
            for (double cut : {0.0, 0.02}) {
                const std::string what = std::string(c.name) +
                                         (rule == NONZERO ? ", nonzero" : ", evenodd") +
                                         ", cut " + std::to_string(cut);
                AmbrelOptions options;
                options.verbose = 0;
                options.fillRule = rule;
                options.frontFaceCut = options.backFaceCut = cut;
                options.frontSideCut = options.backSideCut = cut;
                TRIANGLELIST lists[5];
                GlyphReport report;
                ASSERT_EQ(CreateGlyph(contours, options, VECTOR(0.5, -0.25, 0), lists[0], lists[1],
                                      lists[2], lists[3], lists[4], report),
                          ERR_NONE)
                    << what;
                // Filling is tied to the defect alone, not to the rule: a clean glyph must be
                // taken as it stands under both.
                EXPECT_EQ(report.filled, c.defect != DEFECT_NONE) << what;
                EXPECT_FALSE(report.facesDropped) << what;
                EXPECT_FALSE(report.open) << what;
                // The five lists are checked as one surface. Each is only a part of the skin, and
                // its border edges find their partner triangle in another list.
                const std::vector<meshcheck::EdgeUse> open = meshcheck::UnpairedEdges(
                    {&lists[0], &lists[1], &lists[2], &lists[3], &lists[4]});
                EXPECT_TRUE(open.empty()) << what << ": " << meshcheck::Describe(open);
                // A bevel narrows the front face, and the bevel seen from the front covers the
                // strip that was lost. Face and bevel together therefore give the same area with
                // either cut.
                EXPECT_NEAR(CoveredArea(lists[0]) + CoveredArea(lists[2]),
                            rule == NONZERO ? c.nonzero : c.evenodd, 1e-5)
                    << what;
            }
        }
    }
}

// Taken as they stand, overlapping squares give two solids through each other, as before.
TEST(FilledGlyphs, ContoursRuleBuildsTheContoursAsTheyStand) {
    const std::vector<POLYGON> contours = {Contour(Box(0, 0, 2, 2)), Contour(Box(1, 1, 3, 3))};
    AmbrelOptions options;
    options.verbose = 0;
    options.fillRule = CONTOURS;
    TRIANGLELIST lists[5];
    GlyphReport report;
    ASSERT_EQ(CreateGlyph(contours, options, VECTOR(), lists[0], lists[1], lists[2], lists[3],
                          lists[4], report),
              ERR_NONE);
    EXPECT_FALSE(report.filled);
    // Each square keeps its own face, so the sum is 4 + 4 = 8 and not the 7 of the union. The
    // eight contour edges give two wall triangles apiece, hence 16.
    EXPECT_NEAR(CoveredArea(lists[0]), 8, 1e-12);
    EXPECT_EQ(lists[4].count, 16);
}

// A region that cannot be built (points beyond the grid) leaves the glyph its walls alone, the
// walls of its contours.
TEST(FilledGlyphs, GlyphWhoseRegionCannotBeBuiltKeepsItsWalls) {
    const std::vector<POLYGON> contours = {Contour(Box(0, 0, 2e12, 2)), Contour(Box(1, 1, 3, 3))};
    AmbrelOptions options;
    options.verbose = 0;
    TRIANGLELIST lists[5];
    GlyphReport report;
    ASSERT_EQ(CreateGlyph(contours, options, VECTOR(), lists[0], lists[1], lists[2], lists[3],
                          lists[4], report),
              ERR_NONE);
    EXPECT_TRUE(report.facesDropped);
    EXPECT_FALSE(report.filled);
    // The status is still ERR_NONE, so a caller learns of the loss only from facesDropped. The
    // four other lists must be empty rather than partly filled, while the 16 wall triangles come
    // from the eight contour edges.
    for (int list = 0; list < 4; ++list) EXPECT_EQ(lists[list].count, 0);
    EXPECT_EQ(lists[4].count, 16);
}

// Builds a tetrahedron face by face over two lists, so edges must be matched across lists. With
// three faces, the edges ca, ad and cd have one triangle each; the fourth face closes them. A
// second copy of face abd puts three triangles on its edges, which is as wrong as one. No
// triangles at all counts as closed.
TEST(SurfaceIsClosed, NeedsEveryEdgeOnExactlyTwoTriangles) {
    const VECTOR a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(0, 0, 1);
    const auto add = [](TRIANGLELIST& list, const VECTOR& p, const VECTOR& q, const VECTOR& r) {
        list.Add(std::make_unique<TRIANGLE>(p, q, r, VECTOR(), VECTOR(), VECTOR()));
    };
    TRIANGLELIST base, sides;
    add(base, a, c, b);
    add(sides, a, b, d);
    add(sides, b, c, d);
    EXPECT_FALSE(SurfaceIsClosed({&base, &sides}));
    add(sides, c, a, d);
    EXPECT_TRUE(SurfaceIsClosed({&base, &sides}));
    add(sides, a, b, d);
    EXPECT_FALSE(SurfaceIsClosed({&base, &sides}));
    EXPECT_TRUE(SurfaceIsClosed({}));
}

// Files of every character of 33..126 and 192..255 recorded before any glyph was filled: a clean
// glyph still gives its file byte for byte, and the glyphs that are not clean are exactly these.
struct RecordedFont {
    const char* fixture;
    const char* font;
    std::map<uint16_t, uint16_t> unclean;  // code -> defect
};

const RecordedFont kRecordedFonts[] = {
    // The cedilla touches its letter.
    {"DejaVuSans", "dejavu/DejaVuSans.ttf", {{199, DEFECT_CONTACT}, {231, DEFECT_CONTACT}}},
    // The ring of the Aring touches the A as well.
    {"LiberationSerif-Regular", "liberation/LiberationSerif-Regular.ttf",
     {{197, DEFECT_CONTACT}, {199, DEFECT_CONTACT}, {231, DEFECT_CONTACT}}},
    {"FreeSerif", "freefont/FreeSerif.ttf", {}},
    {"NotoSerif-Regular", "noto/NotoSerif-Regular.ttf",
     {{199, DEFECT_CONTACT}, {231, DEFECT_CONTACT}}},
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter;
// without it the struct would be shown as raw bytes.
void PrintTo(const RecordedFont& font, std::ostream* out) { *out << font.fixture; }

class CleanGlyphs : public testing::TestWithParam<RecordedFont> {};

TEST_P(CleanGlyphs, KeepTheirRecordedFiles) {
    const RecordedFont& r = GetParam();
    TTFont font(std::string("/usr/share/fonts/truetype/") + r.font, "", MS);
    if (font.status != ERR_NONE) GTEST_SKIP() << r.font << " is not installed";
    for (const char* setting : {"plain", "cut"}) {
        std::ifstream in(std::string(AMBREL_SOURCE_DIR) + "/tests/fixtures/fill_rule/" + r.fixture +
                         "-" + setting + ".txt");
        std::string line;
        std::getline(in, line);
        // The first line of a recorded file names the options it was made with, and 9 is the
        // length of "options: ". Reading them from there keeps the build settings and the recorded
        // hashes together.
        std::istringstream words(line.substr(line.find("options: ") + 9));
        std::vector<std::string> optionWords;
        for (std::string word; words >> word;) optionWords.push_back(word);
        AmbrelOptions options;
        int errorCode = 0, errorIndex = 0;
        ASSERT_EQ(ParseOptions(optionWords, options, errorCode, errorIndex), 1);
        // Set after parsing, so these two override whatever the recorded option words say.
        options.verbose = 0;
        options.outputFormat = POV;
        std::map<uint16_t, uint16_t> unclean;
        size_t characters = 0;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            unsigned code = 0, status = 0;
            std::string hash;
            fields >> code >> status >> hash;
            // Counted before the defect check, so unclean characters are part of the total as
            // well.
            ++characters;
            const uint16_t glyph = font.getGlyphIndex(static_cast<uint16_t>(code));
            const std::vector<POLYGON> contours = GlyphContours(font, glyph, options.resolution);
            const ContourDefect defect = FindContourDefect(contours);
            if (defect.kind != DEFECT_NONE) {
                // The file of an unclean glyph is not compared, because filling changes it; only
                // its code and defect are collected.
                unclean[static_cast<uint16_t>(code)] = defect.kind;
                continue;
            }
            uint16_t now = ERR_NONE;
            const std::string file =
                glyphfile::Write(font, static_cast<uint16_t>(code), options, now);
            EXPECT_EQ(now, status) << setting << " code " << code;
            EXPECT_EQ(glyphfile::Hash(file), hash) << setting << " code " << code;
        }
        // The ranges 33..126 and 192..255 hold 94 + 64 = 158 codes. The count stops a truncated
        // record from passing with few comparisons.
        EXPECT_EQ(characters, 158u);
        // Whole maps are compared, so a newly reported defect, one no longer found and one of
        // another kind all fail.
        EXPECT_EQ(unclean, r.unclean) << setting;
    }
}

INSTANTIATE_TEST_SUITE_P(SerifAndSansFonts, CleanGlyphs, testing::ValuesIn(kRecordedFonts),
                         [](const testing::TestParamInfo<RecordedFont>& param) {
                             std::string name = param.param.fixture;
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter name, so "NotoSerif-Regular" becomes "NotoSerifRegular".
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

}  // namespace
