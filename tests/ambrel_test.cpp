// The driver, run as users run it: the built program in a scratch directory, with no input,
// compared by its whole console output and its exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/font_builder.h"
#include "support/console.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace {

using Words = std::vector<std::string>;

const std::string DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu";
const std::string DEJAVU_SANS = DEJAVU_DIR + "/DejaVuSans.ttf";

// Runs the program in `dir` with the given words.
Outcome Ambrel(const TempDir& dir, const Words& words) { return RunAmbrel(dir, words); }

bool HaveDejaVuSans() { return !ReadFile(DEJAVU_SANS).empty(); }

// The full name fontTools reads from a font's naming table for the given identifiers.
std::string FontToolsFullName(const std::string& path, int platform, int encoding,
                              int language) {
    const std::string script = "from fontTools.ttLib import TTFont\n"
                               "import sys\n"
                               "r = TTFont(sys.argv[1])['name'].getName(4, " +
                               std::to_string(platform) + ", " + std::to_string(encoding) +
                               ", " + std::to_string(language) +
                               ")\n"
                               "sys.stdout.write(r.toUnicode())\n";
    return Shell("/usr/bin/python3 -c " + ShellQuoted(script) + " " + ShellQuoted(path)).out;
}

const std::string RULE = std::string(67, '-') + "\n";
const std::string GREETING =
    RULE +
    "                       Ambrel Version 1.51                         \n"
    "                 3-D Text Object Creation Utility                  \n"
    "\n"
    "             Copyright (c) 2026 the Ambrel developers              \n" +
    RULE;
const std::string RENDERMAN_NOTICE =
    "      The RenderMan Interface Procedures and the RIB Protocol      \n"
    "                    are the property of Pixar.                     \n"
    "                       All rights reserved.                        \n"
    "           RenderMan is a registered trademark of Pixar.           \n" +
    RULE;

// The progress lines of a successful generation of `object` and the report that follows them.
std::string Generated(const std::string& object) {
    return "Generating triangles...[" + object + "]...Done!\nWriting output...Done!\n" +
           "\nOutput File Successfully Created!\n\n";
}

std::string Summary(const std::string& fontName, const std::string& object,
                    const std::string& encoding, const std::string& output,
                    const std::string& format, const std::string& name) {
    return "\nFont:     " + fontName + "\nObject:   " + object + "\nEncoding: " + encoding +
           "\n\nOutput Filename: " + output + "\nObject Format:   " + format +
           "\nObject Name:     " + name + "\n\n";
}

// ---------------------------------------------------------------------------------------------
// Failures before the font is opened

class EarlyFailure {
public:
    const char* what;
    const char* ambrelDef;  // null: no default configuration file
    Words words;
    std::string console;
};

const EarlyFailure EARLY_FAILURES[] = {
    {"nothing given", nullptr, {}, "\nERROR: No Font File Specified.\n\n"},
    {"only other settings", nullptr, {"depth=0.5", "format=RIB"},
     "\nERROR: No Font File Specified.\n\n"},
    {"bad command-line value", nullptr, {"font=x.ttf", "depth=deep", "name=X"},
     "\nERROR: Invalid command line option \"depth=deep\"\n\n"},
    {"bare file name", nullptr, {"DejaVuSans.ttf"},
     "\nERROR: Invalid command line option \"DejaVuSans.ttf\"\n\n"},
    {"bad word in ambrel.def", "font=x.ttf\nverbose=on\n", {"verbose=OFF"},
     "\nERROR: Invalid option \"verbose=on\"\n       in configuration file \"ambrel.def\"\n\n"},
    {"bad word in a file named on the command line", nullptr, {"config=inner.cfg"},
     "\n   ERROR: Invalid option \"bogus=1\"\n          in configuration file \"inner.cfg\"\n\n"},
    {"bad word in a file named by ambrel.def", "config=inner.cfg", {},
     "\n   ERROR: Invalid option \"bogus=1\"\n          in configuration file \"inner.cfg\"\n\n"},
    {"missing nested file", nullptr, {"config=absent.cfg"},
     "\n   WARNING: Unable to open configuration file \"absent.cfg\".\n"
     "            Ignoring...\n\n"
     "\nERROR: No Font File Specified.\n\n"},
    {"font file not found", nullptr, {"font=absent.ttf", "font-path=fonts:elsewhere"},
     "\nERROR: Unable to open font file \"absent.ttf\".\n\n"},
    {"font named by ambrel.def", "font=absent.ttf", {},
     "\nERROR: Unable to open font file \"absent.ttf\".\n\n"},
    {"command line overrides ambrel.def", "font=absent.ttf", {"font=other.ttf"},
     "\nERROR: Unable to open font file \"other.ttf\".\n\n"},
};

TEST(Driver, FailuresBeforeTheFontOpens) {
    for (const EarlyFailure& failure : EARLY_FAILURES) {
        TempDir dir;
        if (failure.ambrelDef != nullptr) dir.write("ambrel.def", failure.ambrelDef);
        dir.write("inner.cfg", "name=inner bogus=1 name=unreached");
        const Outcome run = Ambrel(dir, failure.words);
        EXPECT_EQ(run.out, failure.console) << failure.what;
        EXPECT_EQ(run.status, 1) << failure.what;
        EXPECT_EQ(run.err, "") << failure.what;
    }
}

// ---------------------------------------------------------------------------------------------
// Fonts assembled by the tests: how each state of the font reaches the console

class AssembledFont {
public:
    const char* what;
    void (*change)(fontbuild::FontBuilder&);
    Words words;
    std::string console;
    int status;
};

const AssembledFont ASSEMBLED_FONTS[] = {
    {"complete font", [](fontbuild::FontBuilder&) {}, {"verbose=OFF"}, "", 0},
    {"missing table", [](fontbuild::FontBuilder& font) { font.omit("hhea"); }, {},
     "\nERROR: A required part of this TrueType font is missing.\n\n", 1},
    {"header cut short",
     [](fontbuild::FontBuilder& font) { font.data("head").resize(20); }, {},
     "\nERROR: Unable to read font file.\n", 1},
    {"table outside the file",
     [](fontbuild::FontBuilder& font) { font.find("maxp")->offset = 0x7FFFFFF0; }, {},
     "\nERROR: Unable to read font file.\n", 1},
    {"Microsoft full name", [](fontbuild::FontBuilder&) {}, {"code=321"},
     GREETING +
         Summary("Sample Regular", "'\xC5\x81'", "Microsoft", "ambrel.inc", "POV-Ray 2.x",
                 "AMBREL_OBJECT") +
         Generated("\xC5\x81"),
     0},
    {"Macintosh full name",
     [](fontbuild::FontBuilder& font) {
         font.set("cmap", fontbuild::cmapTable({{3, 1, fontbuild::cmapFormat4({{'A', 2}}), {}},
                                                 {1, 0, fontbuild::cmapFormat0({{'A', 2}}), {}}}));
     },
     {"map=MAC", "code=142"},
     GREETING +
         Summary("Sample Mac", "'\xC3\xA9'", "Macintosh", "ambrel.inc", "POV-Ray 2.x",
                 "AMBREL_OBJECT") +
         Generated("\xC3\xA9"),
     0},
    {"no full name",
     [](fontbuild::FontBuilder& font) {
         font.set("name", fontbuild::nameTable({fontbuild::msName(1, u"Sample")}));
     },
     {"format=DXF", "name=X"},
     GREETING + Summary("(null)", "'A'", "Microsoft", "ambrel.inc", "AutoCad DXF", "X") +
         Generated("A"),
     0},
};

TEST(Driver, FontStatusesAndNames) {
    for (const AssembledFont& font : ASSEMBLED_FONTS) {
        TempDir dir;
        fontbuild::FontBuilder builder = fontbuild::sampleFont().builder();
        font.change(builder);
        fontbuild::writeFile(dir.file("sample.ttf"), builder.build());
        Words words{"font=sample.ttf"};
        words.insert(words.end(), font.words.begin(), font.words.end());
        const Outcome run = Ambrel(dir, words);
        EXPECT_EQ(WithoutSpinner(run.out), font.console) << font.what;
        EXPECT_EQ(run.status, font.status) << font.what;
        EXPECT_EQ(run.err, "") << font.what;
    }
}

// ---------------------------------------------------------------------------------------------
// Runs on a real font

class DejaVuRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDejaVuSans()) GTEST_SKIP() << DEJAVU_SANS << " is not installed";
        fullName = FontToolsFullName(DEJAVU_SANS, 3, 1, 1033);
        ASSERT_FALSE(fullName.empty());
    }

    Outcome Ambrel(const Words& words) {
        Words all{"font=DejaVuSans.ttf", "font-path=" + DEJAVU_DIR};
        all.insert(all.end(), words.begin(), words.end());
        return ::Ambrel(dir, all);
    }

    TempDir dir;
    std::string fullName;
};

TEST_F(DejaVuRun, BannerAndSummary) {
    const Outcome run = Ambrel({});
    EXPECT_EQ(WithoutSpinner(run.out),
              GREETING +
                  Summary(fullName, "'A'", "Microsoft", "ambrel.inc", "POV-Ray 2.x",
                          "AMBREL_OBJECT") +
                  Generated("A"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

TEST_F(DejaVuRun, RenderManNoticeClosesTheBanner) {
    const Outcome run = Ambrel({"format=RIB", "string=Ambrel", "name=LOGO", "output=logo.rib"});
    EXPECT_EQ(WithoutSpinner(run.out), GREETING + RENDERMAN_NOTICE +
                                           Summary(fullName, "\"Ambrel\"", "Microsoft",
                                                   "logo.rib", "RenderMan RIB", "LOGO") +
                                           Generated("Ambrel"));
    EXPECT_EQ(run.status, 0);
}

TEST_F(DejaVuRun, SummaryNamesEveryFormat) {
    const std::pair<const char*, const char*> formats[] = {
        {"RAW", "RAW"},         {"POV", "POV-Ray 2.x"}, {"DXF", "AutoCad DXF"},
        {"VIVID", "Vivid 2.0"}, {"RAD", "Radiance 2.x"}};
    for (const auto& [word, name] : formats) {
        const Outcome run = Ambrel({std::string("format=") + word});
        EXPECT_NE(run.out.find("\nObject Format:   " + std::string(name) + "\n"),
                  std::string::npos)
            << word;
        EXPECT_EQ(run.out.find("Pixar"), std::string::npos) << word;
    }
}

TEST_F(DejaVuRun, SummaryShowsCharactersAsUtf8) {
    const std::pair<Words, std::string> cases[] = {
        {{"code=321"}, "'\xC5\x81'"},
        {{"char=\xC3\xA9"}, "'\xC3\xA9'"},
        {{"string=Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"}, "\"Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC\""},
        {{"string=\xE9t\xE9"}, "\"\xC3\xA9t\xC3\xA9\""},  // Latin-1 bytes
    };
    for (const auto& [words, object] : cases) {
        const Outcome run = Ambrel(words);
        EXPECT_NE(run.out.find("\nObject:   " + object + "\nEncoding: Microsoft\n"),
                  std::string::npos)
            << run.out;
    }
}

// DejaVu Sans stores its Macintosh character map in format 6, which the reader does not support.
TEST_F(DejaVuRun, MacintoshMapInFormatSixIsUnsupported) {
    const Outcome run = Ambrel({"map=MAC", "string=\xC3\xA9\xE2\x82\xAC", "verbose=ON"});
    EXPECT_EQ(run.out,
              "\nERROR: An invalid or unsupported character encoding method\n       was specified.\n\n");
    EXPECT_EQ(run.status, 1);
}

TEST_F(DejaVuRun, QuietRunPrintsNothing) {
    dir.write("ambrel.def", "verbose=OFF");
    const Outcome run = Ambrel({});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::ifstream(dir.file("ambrel.inc")).good());
}

TEST_F(DejaVuRun, OutputPathIsNotShown) {
    TempDir target;
    const Outcome run = Ambrel({"output-path=" + target.path(), "output=text.pov"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\nOutput Filename: text.pov\n"), std::string::npos);
    EXPECT_TRUE(std::ifstream(target.file("text.pov")).good());
    EXPECT_FALSE(std::ifstream(dir.file("text.pov")).good());
}

TEST_F(DejaVuRun, OutputFileThatCannotBeOpened) {
    for (const Words& words : {Words{"output-path=" + dir.file("absent")},
                               Words{"output=" + std::string(300, 'o')}}) {
        const Outcome run = Ambrel(words);
        const std::string shown = words[0].rfind("output=", 0) == 0 ? words[0].substr(7)
                                                                     : std::string("ambrel.inc");
        EXPECT_EQ(run.out, "\nERROR: Unable to open \"" + shown + "\" for output.\n\n");
        EXPECT_EQ(run.status, 1);
    }
}

TEST_F(DejaVuRun, LongOutputPathIsUsedWhole) {
    std::string path = dir.path();
    while (path.size() < 1500) {
        path += "/" + std::string(200, 'd');
        ASSERT_EQ(Shell("mkdir " + ShellQuoted(path)).status, 0);
    }
    const Outcome run = Ambrel({"output-path=" + path, "verbose=OFF"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::ifstream(path + "/ambrel.inc").good());
}

TEST_F(DejaVuRun, FullDiskIsReportedAfterGeneration) {
    const std::string report =
        "ERROR:  Unable to write output file.\n        Output file is probably incomplete.\n\n";
    const Outcome quiet = Ambrel({"output=/dev/full", "verbose=OFF"});
    EXPECT_EQ(quiet.out, report);
    EXPECT_EQ(quiet.status, 1);

    // The report follows the progress text directly, in place of the success report.
    const Outcome verbose = Ambrel({"output=/dev/full", "verbose=ON"});
    EXPECT_EQ(verbose.status, 1);
    const std::string tail = "Generating triangles...[A]...Done!\nWriting output...Done!\n" + report;
    const std::string console = WithoutSpinner(verbose.out);
    ASSERT_GE(console.size(), tail.size());
    EXPECT_EQ(console.substr(console.size() - tail.size()), tail);
}

TEST_F(DejaVuRun, WritesTheObjectIntoTheOutputFile) {
    const Outcome run = Ambrel({"verbose=OFF", "string=Ambrel", "format=RIB", "output=a.rib"});
    EXPECT_EQ(run.status, 0);
    const std::string text = ReadFile(dir.file("a.rib"));
    EXPECT_EQ(text.rfind("#-----", 0), 0u);
    EXPECT_NE(text.find("\n# Side Triangles:\n\nPolygon \"P\" ["), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Generation failures

// The sample font with a glyph for X whose second contour runs back and forth along a line, so
// that its face has no ear to cut.
fontbuild::FontDef FontWithoutEar() {
    fontbuild::FontDef font = fontbuild::sampleFont();
    fontbuild::GlyphDef noEar;
    noEar.contours = {{{0, 0}, {0, 700}, {400, 700}, {400, 0}},
                      {{600, 0}, {900, 0}, {600, 0}, {900, 0}}};
    font.glyphs.push_back(noEar);
    font.metrics.push_back({1000, 0});
    font.codes['X'] = 3;
    return font;
}

TEST(Driver, GenerationFailureLeavesAnEmptyFileAndExitStatusOne) {
    const std::string report =
        "ERROR:  Unable to Triangulate.\n        Output file is probably incomplete.\n\n";
    TempDir dir;
    fontbuild::writeFile(dir.file("sample.ttf"), FontWithoutEar().build());
    dir.write("ambrel.inc", "an earlier object");

    // The second character fails: the console shows the first and the spinner character that
    // was standing when the triangulation stopped, then the report on the same line.
    const Outcome verbose = Ambrel(dir, {"font=sample.ttf", "string=AXA"});
    EXPECT_EQ(WithoutSpinner(verbose.out),
              GREETING +
                  Summary("Sample Regular", "\"AXA\"", "Microsoft", "ambrel.inc",
                          "POV-Ray 2.x", "AMBREL_OBJECT") +
                  "Generating triangles...[A/" + report);
    EXPECT_EQ(verbose.status, 1);
    EXPECT_TRUE(std::ifstream(dir.file("ambrel.inc")).good());
    EXPECT_EQ(ReadFile(dir.file("ambrel.inc")), "");

    const Outcome quiet = Ambrel(dir, {"font=sample.ttf", "char=X", "verbose=OFF", "format=RAW"});
    EXPECT_EQ(quiet.out, report);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(ReadFile(dir.file("ambrel.inc")), "");
}

}  // namespace
