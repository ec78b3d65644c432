// The layout pass: the pen's sums, several lines with their alignment and spacing, tracking, and
// shaped lines checked against HarfBuzz's own hb-shape on real fonts.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "build.h"
#include "layout.h"
#include "parse.h"
#include "shaping.h"
#include "support/font_builder.h"
#include "support/mesh_check.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "text_input.h"

namespace {

using fontbuild::FontDef;

// The sample font with metrics chosen so that sums in another order round differently: 'A'
// (glyph 2) advances 701 of 1000 units, ' ' (glyph 1) 253; "AA" kerns -89 and " A" 17.
FontDef layoutFontDef() {
    FontDef definition = fontbuild::sampleFont();
    definition.metrics = {{500, 0}, {253, 0}, {701, 53}};
    definition.kernPairs = {{1, 2, 17}, {2, 2, -89}};
    definition.hhea.ascender = 900;
    definition.hhea.descender = -300;
    definition.hhea.lineGap = 70;
    return definition;
}

TTFont layoutFont() {
    return TTFont(layoutFontDef().build(), 3, 1, 1033);
}

AmbrelOptions stringOptions(const std::string& text) {
    AmbrelOptions options;
    options.verbose = 0;
    options.stringCodes.assign(text.begin(), text.end());
    options.stringText = text;
    return options;
}

TextLayout layOut(TTFont& font, const AmbrelOptions& options) {
    TextLayout layout;
    EXPECT_EQ(LayoutText(font, options, layout), ERR_NONE);
    return layout;
}

}  // namespace

// The pen starts at the alignment offset and adds each advance and then each kerning value in
// turn; the width of the box is summed from 0 in the same order. Other orders round differently
// on these metrics, so the positions below change if the order does.
TEST(Layout, PenAndWidthKeepTheirOrderOfSums) {
    TTFont font = layoutFont();
    AmbrelOptions options = stringOptions("AA A");
    options.xPosition = CENTER;
    const TextLayout layout = layOut(font, options);
    ASSERT_EQ(layout.placements.size(), 4u);

    const double u = 1000;
    const double steps[] = {701 / u, -89 / u, 701 / u, 0 / u, 253 / u, 17 / u, 701 / u};
    double width = 0;
    for (double step : steps) width += step;
    width += 0;  // no kerning after the last character
    const double xMin = 53 / u;
    const double xMax = width - (701 - (53 + 600)) / u;
    const double dx = -(xMin + xMax) / 2;
    EXPECT_EQ(layout.box.xMin, xMin + dx);
    EXPECT_EQ(layout.box.xMax, xMax + dx);

    double pen = dx;
    std::vector<double> expected = {pen};
    for (size_t i = 0; i + 1 < std::size(steps); i += 2) {
        pen += steps[i];
        pen += steps[i + 1];
        expected.push_back(pen);
    }
    double otherOrder = 0;  // the same steps summed from 0 and then moved
    for (size_t i = 0; i < 6; ++i) otherOrder += steps[i];
    ASSERT_NE(otherOrder + dx, expected[3]) << "the metrics must tell the orders apart";
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(layout.placements[i].x, expected[i]) << i;
        EXPECT_EQ(layout.placements[i].y, layout.placements[0].y);
    }
}

// The zpos table, shared by the box and the builders' face planes.
TEST(Layout, SolidZRangeOfEachZpos) {
    struct Case {
        uint16_t zpos;
        double zMin, zMax;
    };
    for (const Case& c : {Case{BACK, 0, 0.3}, Case{CENTER, -0.15, 0.15}, Case{FRONT, -0.3, 0}}) {
        AmbrelOptions options;
        options.depth = 0.3;
        options.zPosition = c.zpos;
        EXPECT_EQ(SolidZRange(options).zMin, c.zMin) << c.zpos;
        EXPECT_EQ(SolidZRange(options).zMax, c.zMax) << c.zpos;
    }
}

// Lines follow each other at line-spacing times ascender - descender + line gap; each one is
// aligned by xpos on its own, the block by ypos (BASELINE: the first line's baseline); a carriage
// return before a line feed belongs to the break, and kerning never pairs across it.
TEST(Layout, LinesAreStackedAndAlignedEachOnItsOwn) {
    TTFont font = layoutFont();
    const double u = 1000;
    const double height = 900 / u - -300 / u + 70 / u;
    // Line one "A A" reaches from 53/u to 701+253+17+701-48 = 1624 units; line two "A" from 53
    // to 653; line three is empty.
    const double oneMin = 53 / u, oneMax = 1.624, twoMin = 53 / u, twoMax = 0.653;
    struct Case {
        const char* text;
        uint16_t xpos, ypos;
        double spacing;
        double lineTwoX;  // the pen of line two's first glyph
        double yMin, yMax;
    };
    const Case cases[] = {
        {"A A\nA\n", LEFT, BASELINE, 1, -twoMin, -height, 0.65},
        {"A A\r\nA", RIGHT, BASELINE, 1, -twoMax, -height, 0.65},
        {"A A\nA", CENTER, BASELINE, 2, -(twoMin + twoMax) / 2, -2 * height, 0.65},
        {"A A\nA", LEFT, TOP, 1, -twoMin, -height - 0.65, 0},
        {"A A\nA", LEFT, BOTTOM, 0.5, -twoMin, 0, 0.65 + 0.5 * height},
    };
    for (const Case& c : cases) {
        AmbrelOptions options = stringOptions(c.text);
        options.xPosition = c.xpos;
        options.yPosition = c.ypos;
        options.lineSpacing = c.spacing;
        const TextLayout layout = layOut(font, options);
        ASSERT_EQ(layout.placements.size(), 4u) << c.text;
        const Placement& two = layout.placements[3];
        EXPECT_NEAR(two.x, c.lineTwoX, 1e-12) << c.text;
        EXPECT_NEAR(two.y - layout.placements[0].y, -c.spacing * height, 1e-12) << c.text;
        EXPECT_NEAR(layout.box.yMin, c.yMin, 1e-12) << c.text;
        EXPECT_NEAR(layout.box.yMax, c.yMax, 1e-12) << c.text;
        // The longer line gives the block its width, whatever the alignment; line one's last 'A'
        // is not kerned with line two's (which would shorten it).
        EXPECT_NEAR(layout.box.xMax - layout.box.xMin, oneMax - oneMin, 1e-12) << c.text;
        EXPECT_NEAR(layout.placements[2].x - layout.placements[0].x, (701 + 253 + 17) / u, 1e-12)
            << c.text;
    }
}

// Tracking follows every character of a line but its last, in the box and at the pen.
TEST(Layout, TrackingFollowsEveryCharacterButALinesLast) {
    TTFont font = layoutFont();
    AmbrelOptions options = stringOptions("AA\nA");
    options.xPosition = LEFT;
    const TextLayout plain = layOut(font, options);
    options.tracking = 0.25;
    const TextLayout tracked = layOut(font, options);
    ASSERT_EQ(tracked.placements.size(), 3u);
    EXPECT_NEAR(tracked.placements[1].x - plain.placements[1].x, 0.25, 1e-12);
    EXPECT_EQ(tracked.placements[2].x, plain.placements[2].x);
    EXPECT_NEAR(tracked.box.xMax - plain.box.xMax, 0.25, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Shaped lines against hb-shape

namespace {

const std::string kFonts = "/usr/share/fonts/truetype/";

// Whether the font reader could load the font (kerning is optional).
bool loaded(const TTFont& font) {
    return font.status == ERR_NONE || font.status == ERR_NO_KERNING;
}

// One glyph as hb-shape reports it, with its pen position added up.
struct HbGlyph {
    unsigned glyph;
    long x, y;
};

// hb-shape's glyphs for `text` in `direction` (empty: guessed; an option of hb-shape when it
// starts with "--"), positions from `penX` on.
std::vector<HbGlyph> hbShape(const std::string& font, const std::string& text,
                             const std::string& direction, long& penX) {
    std::string command = "LC_ALL=C.UTF-8 hb-shape --output-format=json --font-size=upem --no-glyph-names ";
    if (direction.rfind("--", 0) == 0) {
        command += direction + " ";  // another option of hb-shape
    } else if (!direction.empty()) {
        command += "--direction=" + direction + " ";
    }
    const Outcome outcome = Shell(command + ShellQuoted(font) + " " + ShellQuoted(text));
    EXPECT_EQ(outcome.status, 0) << command;
    const std::regex item(
        R"(\{"g":(\d+),"cl":\d+,"dx":(-?\d+),"dy":(-?\d+),"ax":(-?\d+),"ay":(-?\d+)\})");
    std::vector<HbGlyph> glyphs;
    long penY = 0;
    for (std::sregex_iterator it(outcome.out.begin(), outcome.out.end(), item), end; it != end;
         ++it) {
        const std::smatch& m = *it;
        glyphs.push_back({static_cast<unsigned>(std::stoul(m[1])), penX + std::stol(m[2]),
                          penY + std::stol(m[3])});
        penX += std::stol(m[4]);
        penY += std::stol(m[5]);
    }
    return glyphs;
}

// hb-shape's glyphs for `text` in a variable font at `variations` ("wght=900").
std::vector<HbGlyph> hbShapeVaried(const std::string& font, const std::string& text,
                                   const std::string& variations) {
    long penX = 0;
    return hbShape(font, text, "--variations=" + variations, penX);
}

// A line and the pieces hb-shape is given in visual order (one piece unless directions mix).
struct ShapeCase {
    const char* name;
    const char* font;
    const char* text;
    std::vector<std::pair<std::string, std::string>> pieces;  // text, direction
};

const ShapeCase kShapeCases[] = {
    {"KernedLatin", "noto/NotoSans-Regular.ttf", "AVATAR Type", {{"AVATAR Type", ""}}},
    {"Ligatures", "dejavu/DejaVuSerif.ttf", "ffi fl", {{"ffi fl", ""}}},
    {"Arabic", "noto/NotoSansArabic-Regular.ttf", "مرحبا", {{"مرحبا", ""}}},
    {"Devanagari", "noto/NotoSansDevanagari-Regular.ttf", "हिन्दी", {{"हिन्दी", ""}}},
    {"Hebrew", "noto/NotoSansHebrew-Regular.ttf", "שלום", {{"שלום", ""}}},
    {"Marks", "noto/NotoSans-Regular.ttf", "a\u0301\u0323 q\u0323\u0301",
     {{"a\u0301\u0323 q\u0323\u0301", ""}}},
    {"MixedHebrewLatin", "dejavu/DejaVuSans.ttf", "Hello שלום world",
     {{"Hello ", "ltr"}, {"שלום", "rtl"}, {" world", "ltr"}}},
    // A CFF font, whose outlines HarfBuzz draws as well.
    {"CffLigatureAndKerning", "../opentype/linux-libertine/LinLibertine_R.otf", "ffi Type",
     {{"ffi Type", ""}}},
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class ShapedLine : public testing::TestWithParam<ShapeCase> {};

}  // namespace

// Every glyph and its pen position equal hb-shape's in design units, and the layout places each
// at its line's origin plus that position in em units.
TEST_P(ShapedLine, MatchesHbShape) {
    const ShapeCase& c = GetParam();
    const std::string file = kFonts + c.font;
    if (!HaveCommand("hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    TTFont font(file, "", MS);
    if (!loaded(font)) GTEST_SKIP() << file << " is not installed";
    ShapingFont shaper;
    ASSERT_EQ(OpenShapingFont(font, shaper), ERR_NONE);

    long penX = 0;
    std::vector<HbGlyph> expected;
    for (const auto& [text, direction] : c.pieces) {
        for (const HbGlyph& glyph : hbShape(file, text, direction, penX)) expected.push_back(glyph);
    }
    const std::vector<uint32_t> text = DecodeText(c.text);
    std::vector<ShapedGlyph> shaped;
    ASSERT_EQ(ShapeLine(shaper.font, text.data(), text.size(), ShapingSettings(), shaped), ERR_NONE);
    ASSERT_EQ(shaped.size(), expected.size());
    for (size_t i = 0; i < shaped.size(); ++i) {
        EXPECT_EQ(shaped[i].glyph, expected[i].glyph) << i;
        EXPECT_EQ(shaped[i].x, expected[i].x) << i;
        EXPECT_EQ(shaped[i].y, expected[i].y) << i;
    }

    AmbrelOptions options = stringOptions(c.text);
    options.fontFileName = file;
    options.shaping = 1;
    options.xPosition = LEFT;
    options.yPosition = BASELINE;
    const TextLayout layout = layOut(font, options);
    ASSERT_EQ(layout.placements.size(), expected.size());
    const double originX = layout.placements[0].x - expected[0].x / double(font.unitsPerEm);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(layout.placements[i].glyph, expected[i].glyph) << i;
        EXPECT_NEAR(layout.placements[i].x, originX + expected[i].x / double(font.unitsPerEm), 1e-12)
            << i;
        EXPECT_NEAR(layout.placements[i].y, expected[i].y / double(font.unitsPerEm), 1e-12) << i;
    }
    EXPECT_TRUE(layout.missingCharacters.empty());
}

// Every glyph of the shaped line is a closed solid at its place, plain and bevelled.
TEST_P(ShapedLine, EveryGlyphIsAClosedSolid) {
    const ShapeCase& c = GetParam();
    const std::string file = kFonts + c.font;
    TTFont font(file, "", MS);
    if (font.status != ERR_NONE && font.status != ERR_NO_KERNING) GTEST_SKIP() << file;
    AmbrelOptions options = stringOptions(c.text);
    options.fontFileName = file;
    options.shaping = 1;
    const TextLayout layout = layOut(font, options);
    for (double cut : {0.0, 0.02}) {
        options.frontFaceCut = options.backFaceCut = options.frontSideCut = options.backSideCut = cut;
        for (const Placement& placement : layout.placements) {
            std::vector<POLYGON> contours;
            FlattenGlyph(font.glyphs[placement.glyph], font.unitsPerEm, options.resolution, contours);
            TRIANGLELIST lists[5];
            GlyphReport report;
            ASSERT_EQ(CreateGlyph(contours, options, VECTOR(placement.x, placement.y, 0), lists[0],
                                  lists[1], lists[2], lists[3], lists[4], report),
                      ERR_NONE);
            const auto open = meshcheck::UnpairedEdges({&lists[0], &lists[1], &lists[2], &lists[3],
                                                        &lists[4]});
            EXPECT_TRUE(open.empty()) << "glyph " << placement.glyph << " cut " << cut << ": "
                                      << meshcheck::Describe(open);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ShapedLine, testing::ValuesIn(kShapeCases),
                         [](const testing::TestParamInfo<ShapeCase>& param) {
                             return std::string(param.param.name);
                         });

// Features switch ligatures off, and right-to-left reverses the runs: "fi" is one glyph in
// DejaVu Serif, two with -liga.
TEST(Shaping, FeaturesAndDirectionAreApplied) {
    TTFont font(kFonts + "dejavu/DejaVuSerif.ttf", "", MS);
    if (!loaded(font)) GTEST_SKIP() << "DejaVu Serif is not installed";
    ShapingFont shaper;
    ASSERT_EQ(OpenShapingFont(font, shaper), ERR_NONE);
    const std::vector<uint32_t> text = DecodeText("fi");
    ShapingSettings settings;
    std::vector<ShapedGlyph> glyphs;
    ASSERT_EQ(ShapeLine(shaper.font, text.data(), text.size(), settings, glyphs), ERR_NONE);
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].clusterLength, 2u);
    ASSERT_TRUE(ReadFeatures("-liga,kern=0", settings.features));
    glyphs.clear();
    ASSERT_EQ(ShapeLine(shaper.font, text.data(), text.size(), settings, glyphs), ERR_NONE);
    ASSERT_EQ(glyphs.size(), 2u);
    settings.direction = RTL;
    std::vector<ShapedGlyph> reversed;
    ASSERT_EQ(ShapeLine(shaper.font, text.data(), text.size(), settings, reversed), ERR_NONE);
    ASSERT_EQ(reversed.size(), 2u);
    EXPECT_EQ(reversed[0].cluster, 1u);
    EXPECT_EQ(reversed[1].cluster, 0u);
    std::vector<hb_feature_t> features;
    EXPECT_FALSE(ReadFeatures("liga,+", features));
    EXPECT_FALSE(IsScriptTag("Lat"));
    EXPECT_TRUE(IsScriptTag("Arab"));
}

// Top to bottom, the pen runs down the column as hb-shape's does, and a second line is a column
// to the left of the first.
TEST(Shaping, VerticalLinesAreColumns) {
    const std::string file = kFonts + "noto/NotoSans-Regular.ttf";
    if (!HaveCommand("hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    TTFont font(file, "", MS);
    if (!loaded(font)) GTEST_SKIP() << file << " is not installed";
    ShapingFont shaper;
    ASSERT_EQ(OpenShapingFont(font, shaper), ERR_NONE);
    long penX = 0;
    const std::vector<HbGlyph> expected = hbShape(file, "AVA", "ttb", penX);
    const std::vector<uint32_t> text = DecodeText("AVA");
    ShapingSettings settings;
    settings.direction = TTB;
    std::vector<ShapedGlyph> shaped;
    ASSERT_EQ(ShapeLine(shaper.font, text.data(), text.size(), settings, shaped), ERR_NONE);
    ASSERT_EQ(shaped.size(), expected.size());
    for (size_t i = 0; i < shaped.size(); ++i) {
        EXPECT_EQ(shaped[i].glyph, expected[i].glyph) << i;
        EXPECT_EQ(shaped[i].x, expected[i].x) << i;
        EXPECT_EQ(shaped[i].y, expected[i].y) << i;
    }
    EXPECT_LT(shaped[2].y, shaped[0].y);

    AmbrelOptions options = stringOptions("AVA\nAVA");
    options.fontFileName = file;
    options.shaping = 1;
    options.direction = TTB;
    const TextLayout layout = layOut(font, options);
    ASSERT_EQ(layout.placements.size(), 6u);
    const double height = (font.ascender - font.descender + font.lineGap) / double(font.unitsPerEm);
    EXPECT_NEAR(layout.placements[3].x - layout.placements[0].x, -height, 1e-12);
    EXPECT_EQ(layout.placements[3].y, layout.placements[0].y);
}

// ---------------------------------------------------------------------------------------------
// The program with text files and shaping

namespace {

const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace

// A text file that cannot be read, is not UTF-8 or is empty is a clear error with exit status 1.
TEST(TextFile, DamagedOrUnreadableFilesAreErrors) {
    TempDir dir;
    dir.write("bad.txt", "AB\xC3(\n");
    dir.write("cut.txt", "AB\xE2\x82");
    dir.write("surrogate.txt", "\xED\xA0\x80");
    dir.write("empty.txt", "");
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"bad.txt", "ERROR: The text file \"bad.txt\" is not UTF-8 (byte 2 starts no character)."},
        {"cut.txt", "ERROR: The text file \"cut.txt\" is not UTF-8 (byte 2 starts no character)."},
        {"surrogate.txt",
         "ERROR: The text file \"surrogate.txt\" is not UTF-8 (byte 0 starts no character)."},
        {"empty.txt", "ERROR: The text file \"empty.txt\" is empty."},
        {"missing.txt", "ERROR: Unable to read text file \"missing.txt\"."},
        {".", "ERROR: Unable to read text file \".\"."},
    };
    for (const Case& c : cases) {
        const Outcome outcome =
            RunAmbrel(dir, {"font=" + kDejaVuSans, std::string("text-file=") + c.file});
        EXPECT_EQ(outcome.status, 1) << c.file;
        EXPECT_NE(outcome.out.find(c.message), std::string::npos) << outcome.out;
        EXPECT_EQ(ReadFile(dir.file("ambrel.inc")), "") << c.file;
    }
}

// A text file gives the same object as the same text in `string` (a byte order mark dropped);
// a later `string` word replaces the file.
TEST(TextFile, ReadsLikeTheStringWord) {
    TempDir dir;
    dir.write("text.txt", "\xEF\xBB\xBF" "AV\nTo");
    const Outcome fromFile = RunAmbrel(dir, {"font=" + kDejaVuSans, "text-file=text.txt",
                                             "verbose=OFF", "output=file.inc"});
    ASSERT_EQ(fromFile.status, 0) << fromFile.out;
    const Outcome fromWord = RunAmbrel(dir, {"font=" + kDejaVuSans, "string=AV\nTo", "verbose=OFF",
                                             "output=word.inc"});
    ASSERT_EQ(fromWord.status, 0);
    EXPECT_EQ(ReadFile(dir.file("file.inc")), ReadFile(dir.file("word.inc")));
    const Outcome replaced = RunAmbrel(dir, {"font=" + kDejaVuSans, "text-file=missing.txt",
                                             "string=AV\nTo", "verbose=OFF", "output=replaced.inc"});
    ASSERT_EQ(replaced.status, 0);
    EXPECT_EQ(ReadFile(dir.file("replaced.inc")), ReadFile(dir.file("word.inc")));
}

// With shaping on, each character the font lacks is named once, characters above U+FFFF are
// real characters, and the progress line shows each cluster's characters once.
TEST(Shaping, MissingGlyphsAreNamedOnce) {
    TempDir dir;
    const Outcome outcome = RunAmbrel(
        dir, {"font=" + kDejaVuSans, "shaping=ON", "string=ffi\xE4\xB8\xAD\xF0\xA0\x80\x80\xE4\xB8\xAD"});
    ASSERT_EQ(outcome.status, 0) << outcome.out;
    const std::string cjk =
        "   WARNING: The font has no glyph for \"\xE4\xB8\xAD\" (U+4E2D); the font's "
        "missing-character glyph is drawn instead.\n";
    const std::string emoji =
        "   WARNING: The font has no glyph for \"\xF0\xA0\x80\x80\" (U+20000); the font's "
        "missing-character glyph is drawn instead.\n";
    const size_t first = outcome.out.find(cjk);
    ASSERT_NE(first, std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find(cjk, first + 1), std::string::npos);
    EXPECT_EQ(outcome.out.find(emoji), first + cjk.size());
    EXPECT_NE(outcome.out.find("Object:   \"ffi\xE4\xB8\xAD\xF0\xA0\x80\x80\xE4\xB8\xAD\"\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("Generating triangles...["), std::string::npos);
    const std::string off = RunAmbrel(dir, {"font=" + kDejaVuSans, "string=\xE4\xB8\xAD"}).out;
    EXPECT_EQ(off.find("WARNING"), std::string::npos) << "no warning with shaping off";
}

// The text settings' words: accepted values set their fields, bad ones are refused.
TEST(TextOptions, WordsAreReadOrRefused) {
    struct Case {
        const char* word;
        bool accepted;
    };
    const Case cases[] = {
        {"shaping=ON", true},       {"shaping=on", false},         {"direction=RTL", true},
        {"direction=TTB", true},    {"direction=UP", false},       {"script=Arab", true},
        {"script=Arabic", false},   {"text-language=fa", true},    {"features=-liga,kern=0", true},
        {"features=+", false},      {"tracking=0.05", true},       {"tracking=inf", false},
        {"line-spacing=1.5", true}, {"line-spacing=x", false},     {"text-file=a.txt", true},
        {"tracking=-1000", true},   {"tracking=1e308", false},     {"line-spacing=1001", false},
    };
    for (const Case& c : cases) {
        AmbrelOptions options;
        int errorCode = 0;
        int errorIndex = 0;
        EXPECT_EQ(ParseOptions({c.word}, options, errorCode, errorIndex), c.accepted ? 1 : 0)
            << c.word;
    }
    AmbrelOptions options;
    int errorCode = 0;
    int errorIndex = 0;
    ASSERT_EQ(ParseOptions({"shaping=ON", "direction=BTT", "script=Deva", "text-language=hi",
                            "features=-liga", "tracking=0.1", "line-spacing=2",
                            "text-file=t.txt"},
                           options, errorCode, errorIndex),
              1);
    EXPECT_EQ(options.shaping, 1);
    EXPECT_EQ(options.direction, BTT);
    EXPECT_EQ(options.script, "Deva");
    EXPECT_EQ(options.textLanguage, "hi");
    EXPECT_EQ(options.features, "-liga");
    EXPECT_EQ(options.tracking, 0.1);
    EXPECT_EQ(options.lineSpacing, 2);
    EXPECT_EQ(options.textFileName, "t.txt");
}

// A text file of 10 MB in many lines reads and lays out: every character placed, the lines
// stacked at the line height of the font.
TEST(TextFile, TenMegabytesReadAndLayOut) {
    TempDir dir;
    const std::string line = "AAA A\r\n";
    std::string text;
    text.reserve(10'000'000 + line.size());
    while (text.size() < 10'000'000) text += line;
    AmbrelOptions options;
    options.verbose = 0;
    options.textFileName = dir.write("big.txt", text);
    size_t badOffset = 0;
    ASSERT_EQ(LoadTextFile(options, badOffset), ERR_NONE);
    TTFont font = layoutFont();
    options.yPosition = BASELINE;
    const TextLayout layout = layOut(font, options);
    const size_t lines = text.size() / line.size();
    ASSERT_EQ(layout.placements.size(), lines * 5);
    const double height = 900 / 1000.0 - -300 / 1000.0 + 70 / 1000.0;
    EXPECT_NEAR(layout.placements.back().y, -static_cast<double>(lines - 1) * height, 1e-6);
    EXPECT_NEAR(layout.box.yMax, 0.65, 1e-12);
}

// The progress line shows each cluster's characters once, at its first glyph: DejaVu Serif draws
// "ff" as one glyph, and the Hebrew word's glyphs come in visual order.
TEST(Shaping, ProgressShowsEachClusterOnce) {
    struct Case {
        const char* font;
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"dejavu/DejaVuSerif.ttf", "ffi fl", {"ff", "i", " ", "fl"}},
        {"noto/NotoSansHebrew-Regular.ttf", "שלום", {"ם", "ו", "ל", "ש"}},
    };
    for (const Case& c : cases) {
        const std::string file = kFonts + c.font;
        TTFont font(file, "", MS);
        if (font.status != ERR_NONE && font.status != ERR_NO_KERNING) GTEST_SKIP() << file;
        AmbrelOptions options = stringOptions(c.text);
        options.fontFileName = file;
        options.shaping = 1;
        const TextLayout layout = layOut(font, options);
        std::vector<std::string> pieces;
        for (const Placement& placement : layout.placements) {
            const std::string text = PlacementText(layout, placement, MS);
            if (!text.empty()) pieces.push_back(text);
        }
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

// A font named by its family shapes as the same font named by its file.
TEST(Shaping, FontFoundByNameShapesAsByFile) {
    TempDir dir;
    const Outcome byFile = RunAmbrel(dir, {"font=" + kDejaVuSans, "shaping=ON", "string=ffi AV",
                                           "verbose=OFF", "output=file.inc"});
    ASSERT_EQ(byFile.status, 0) << byFile.out;
    const Outcome byName = RunAmbrel(dir, {"font=DejaVu Sans", "shaping=ON", "string=ffi AV",
                                           "verbose=OFF", "output=name.inc"});
    if (byName.status != 0) GTEST_SKIP() << "fontconfig does not find DejaVu Sans: " << byName.out;
    EXPECT_EQ(ReadFile(dir.file("name.inc")), ReadFile(dir.file("file.inc")));
}

// A variable font shapes at its variation settings, as hb-shape shapes it at the same ones.
TEST(Shaping, VariableFontShapesAtItsSettings) {
    const std::string file = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
    if (!HaveCommand("hb-shape")) GTEST_SKIP() << "hb-shape is not installed";
    for (const std::string variations : {"wght=100", "wght=900"}) {
        FontFace face;
        face.variation = variations;
        TTFont font(file, "", 3, 1, 1033, face);
        if (!loaded(font)) GTEST_SKIP() << file << " is not installed";
        ShapingFont shaper;
        ASSERT_EQ(OpenShapingFont(font, shaper), ERR_NONE);
        const std::vector<uint32_t> text = DecodeText("AVATAR");
        std::vector<ShapedGlyph> shaped;
        ASSERT_EQ(ShapeLine(shaper.font, text.data(), text.size(), ShapingSettings(), shaped),
                  ERR_NONE);
        const std::vector<HbGlyph> expected = hbShapeVaried(file, "AVATAR", variations);
        ASSERT_EQ(shaped.size(), expected.size()) << variations;
        for (size_t i = 0; i < shaped.size(); ++i) {
            EXPECT_EQ(shaped[i].glyph, expected[i].glyph) << variations << " " << i;
            EXPECT_EQ(shaped[i].x, expected[i].x) << variations << " " << i;
        }
    }
}
