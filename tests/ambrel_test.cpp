// The driver, run as users run it: the built program in a scratch directory, with no input,
// compared by its whole console output and its exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "parse.h"
#include "support/font_builder.h"
#include "support/console.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace {

using Words = std::vector<std::string>;

const std::string DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu";
const std::string DEJAVU_SANS = DEJAVU_DIR + "/DejaVuSans.ttf";

// Runs the program in `dir` with the given words. No run of these tests takes more than a moment;
// one that has not ended after a minute has hung.
Outcome Ambrel(const TempDir& dir, const Words& words) { return RunAmbrel(dir, words, 60); }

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
     "\nERROR: Invalid option \"verbose=on\"\n       in configuration file \"ambrel.def\"\n"
     "       verbose takes ON or OFF\n\n"},
    {"bad word in a file named on the command line", nullptr, {"config=inner.cfg"},
     "\n   ERROR: Invalid option \"bogus=1\"\n          in configuration file \"inner.cfg\"\n\n"},
    {"bad word in a file named by ambrel.def", "config=inner.cfg", {},
     "\n   ERROR: Invalid option \"bogus=1\"\n          in configuration file \"inner.cfg\"\n\n"},
    {"missing nested file", nullptr, {"config=absent.cfg"},
     "\n   WARNING: Unable to open configuration file \"absent.cfg\".\n"
     "            Ignoring...\n\n"
     "\nERROR: No Font File Specified.\n\n"},
    {"warnings stand before the error that follows them", "config=absent.cfg",
     {"config=absent2.cfg", "depth=deep"},
     "\n   WARNING: Unable to open configuration file \"absent.cfg\".\n"
     "            Ignoring...\n\n"
     "\n   WARNING: Unable to open configuration file \"absent2.cfg\".\n"
     "            Ignoring...\n\n"
     "\nERROR: Invalid command line option \"depth=deep\"\n\n"},
    {"a warning, then the bad word of ambrel.def", "config=absent.cfg\nverbose=on", {},
     "\n   WARNING: Unable to open configuration file \"absent.cfg\".\n"
     "            Ignoring...\n\n"
     "\nERROR: Invalid option \"verbose=on\"\n       in configuration file \"ambrel.def\"\n"
     "       verbose takes ON or OFF\n\n"},
    {"font file not found", nullptr, {"font=absent.ttf", "font-path=fonts:elsewhere"},
     "\nERROR: Unable to open font file \"absent.ttf\".\n"
     "       Looked in fonts, elsewhere with their subfolders and in the system's fonts.\n\n"},
    {"font path not found", nullptr, {"font=sub/absent.ttf", "font-path=fonts"},
     "\nERROR: Unable to open font file \"sub/absent.ttf\".\n       Looked in fonts with its subfolders.\n\n"},
    {"font named by ambrel.def", "font=absent.ttf", {},
     "\nERROR: Unable to open font file \"absent.ttf\".\n       Looked in the system's fonts.\n\n"},
    {"command line overrides ambrel.def", "font=absent.ttf", {"font=other.ttf"},
     "\nERROR: Unable to open font file \"other.ttf\".\n       Looked in the system's fonts.\n\n"},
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

// A rejected word of a choice or switch keyword keeps its message and gains a line naming the
// accepted words, wherever the word stands.
TEST(Driver, RejectedChoiceNamesTheAcceptedWords) {
    class Case {
    public:
        const char* ambrelDef;  // null: no default configuration file
        const char* innerCfg;
        Words words;
        std::string console;
    };
    const Case cases[] = {
        {nullptr, "", {"font=x.ttf", "xpos=center"},
         "\nERROR: Invalid command line option \"xpos=center\"\n"
         "       xpos takes LEFT, CENTER or RIGHT\n\n"},
        {nullptr, "", {"format=POV-Ray"},
         "\nERROR: Invalid command line option \"format=POV-Ray\"\n"
         "       format takes RAW, POV, RIB, DXF, VIVID, RAD, STL, OBJ, PLY, GLB or 3MF\n\n"},
        {"ypos=middle", "", {},
         "\nERROR: Invalid option \"ypos=middle\"\n       in configuration file \"ambrel.def\"\n"
         "       ypos takes BOTTOM, BASELINE, CENTER or TOP\n\n"},
        {"config=inner.cfg", "name=inner faces=no", {},
         "\n   ERROR: Invalid option \"faces=no\"\n          in configuration file \"inner.cfg\"\n"
         "          faces takes ON or OFF\n\n"},
        {nullptr, "map=", {"config=inner.cfg"},
         "\n   ERROR: Invalid option \"map=\"\n          in configuration file \"inner.cfg\"\n"
         "          map takes MAC or MS\n\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.ambrelDef != nullptr) dir.write("ambrel.def", c.ambrelDef);
        dir.write("inner.cfg", c.innerCfg);
        const Outcome run = Ambrel(dir, c.words);
        EXPECT_EQ(run.out, c.console);
        EXPECT_EQ(run.status, 1) << c.console;
    }
}

// --help and --version answer wherever they stand, before any configuration is read: neither a
// bad ambrel.def nor a bad word before them stops them.
TEST(Driver, HelpAndVersion) {
    class Case {
    public:
        Words words;
        bool help;
    };
    const Case cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"depth=deep", "font=x.ttf", "--help"}, true},
        {{"--version"}, false},
        {{"bogus", "--version", "--help"}, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("ambrel.def", "verbose=on config=/dev/zero");
        const Outcome run = Ambrel(dir, c.words);
        EXPECT_EQ(run.status, 0) << c.words.back();
        EXPECT_EQ(run.err, "");
        if (!c.help) {
            EXPECT_EQ(run.out, "ambrel " AMBREL_VERSION "\n");
            continue;
        }
        EXPECT_EQ(run.out.rfind("Usage: ambrel [keyword=value ...]\n", 0), 0u) << run.out;
        for (const char* line : {"  xpos=LEFT|CENTER|RIGHT ", "  verbose=ON|OFF ", "[CENTER]",
                                 "Configuration files:", "ambrel.def", "README", "ambrel(1)"}) {
            EXPECT_NE(run.out.find(line), std::string::npos) << line;
        }
    }
}

// Every keyword the program accepts is listed by --help, described in the manual page and in
// the README's reference.
TEST(Driver, EveryKeywordIsDocumented) {
    TempDir dir;
    const Outcome help = Ambrel(dir, {"--help"});
    const std::string manual = ReadFile(AMBREL_SOURCE_DIR "/docs/ambrel.1");
    const std::string readme = ReadFile(AMBREL_SOURCE_DIR "/README.md");
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(readme.empty());
    for (const std::string& keyword : KeywordNames()) {
        EXPECT_NE(help.out.find("\n  " + keyword + "="), std::string::npos) << "--help: " << keyword;
        // The manual page writes a minus sign as \- and each keyword as it is typed, with its =.
        std::string roff;
        for (char c : keyword) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(manual.find("\\fB" + roff + "=\\fR"), std::string::npos) << "ambrel.1: " << keyword;
        EXPECT_NE(readme.find("| `" + keyword + "` |"), std::string::npos) << "README: " << keyword;
    }
    // --help groups the keywords under the headings of the README's option tables.
    const size_t options = readme.find("\n### Options\n");
    ASSERT_NE(options, std::string::npos);
    const size_t end = readme.find("\n### ", options + 1);
    size_t groups = 0;
    for (size_t at = readme.find("\n#### ", options); at < end; at = readme.find("\n#### ", at + 1)) {
        const size_t lineEnd = readme.find('\n', at + 1);
        const std::string title = readme.substr(at + 6, lineEnd - at - 6);
        EXPECT_NE(help.out.find("\n" + title + ":\n"), std::string::npos) << "--help: " << title;
        ++groups;
    }
    EXPECT_GT(groups, 1u);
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
    {"face past the last", [](fontbuild::FontBuilder&) {}, {"font-index=1"},
     "\nERROR: There is no face 1 in \"sample.ttf\":\n       it holds 1 face (font-index=0 to 0).\n\n", 1},
    {"bitmaps only",
     [](fontbuild::FontBuilder& font) { font.omit("glyf").omit("loca").add("CBDT", fontbuild::Bytes(8, 0)); }, {},
     "\nERROR: The font has no outlines that can be drawn\n       (it holds bitmap or colour glyphs only).\n\n", 1},
    {"variation settings for a font without axes", [](fontbuild::FontBuilder&) {}, {"font-variation=wght=700"},
     "\nERROR: The font has no variation axes.\n\n", 1},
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

TEST(Driver, AFileThatIsNoFontSaysWhatItIs) {
    TempDir dir;
    dir.write("sample.pfa", "%!PS-AdobeFont-1.0: Sample 001.000\n");
    const Outcome run = Ambrel(dir, {"font=sample.pfa"});
    EXPECT_EQ(run.out,
              "\nERROR: \"sample.pfa\" is no TrueType or OpenType font:\n"
              "       it is a PostScript Type 1 font (PFA).\n\n");
    EXPECT_EQ(run.status, 1);
}

// A font found by its family name has the file chosen shown under its name.
TEST(Driver, AFontFoundByNameShowsItsFile) {
    if (!HaveDejaVuSans()) GTEST_SKIP() << DEJAVU_SANS << " is not installed";
    TempDir dir;
    const Outcome run = Ambrel(dir, {"font=DejaVu Sans:bold"});
    EXPECT_NE(run.out.find("\nFont:     DejaVu Sans Bold\nFile:     " + DEJAVU_DIR + "/DejaVuSans-Bold.ttf\nObject:   'A'\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.status, 0);
}

// A variable font's axes and named instances, listed when a setting names what it lacks.
TEST(Driver, UnknownAxesAndInstancesListWhatTheFontHas) {
    const std::string inter = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
    if (ReadFile(inter).empty()) GTEST_SKIP() << inter << " is not installed";
    struct Case {
        std::string word;
        std::string console;
    };
    const Case cases[] = {
        {"font-variation=wght=700,wdth=85",
         "\nERROR: The font has no axis \"wdth\".\n       Its axes are:\n         wght 100 to 900 (default 400)\n\n"},
        {"font-variation=wght",
         "\nERROR: The setting \"wght\" is not an axis tag and a value (as in wght=700).\n"
         "       Its axes are:\n         wght 100 to 900 (default 400)\n\n"},
        {"font-instance=Heavy",
         "\nERROR: The font has no instance \"Heavy\".\n       Its named instances are:\n         Thin\n"
         "         Extra Light\n         Light\n         Regular\n         Medium\n         Semi Bold\n"
         "         Bold\n         Extra Bold\n         Black\n\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const Outcome run = Ambrel(dir, {"font=" + inter, c.word});
        EXPECT_EQ(run.out, c.console) << c.word;
        EXPECT_EQ(run.status, 1) << c.word;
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

// DejaVu Sans stores its Macintosh character map in format 6: read through it, the characters
// give the same glyphs, and so the same file, as through the Microsoft map.
TEST_F(DejaVuRun, MacintoshMapInFormatSixGivesTheSameGlyphs) {
    const Outcome mac = Ambrel({"map=MAC", "string=\xC3\xA9" "a\xE2\x82\xAC", "verbose=OFF", "output=mac.inc"});
    const Outcome ms = Ambrel({"map=MS", "string=\xC3\xA9" "a\xE2\x82\xAC", "verbose=OFF", "output=ms.inc"});
    EXPECT_EQ(mac.out, "");
    EXPECT_EQ(mac.status, 0);
    EXPECT_EQ(ms.status, 0);
    const std::string file = ReadFile(dir.file("mac.inc"));
    EXPECT_GT(file.size(), 1000u);
    EXPECT_EQ(file, ReadFile(dir.file("ms.inc")));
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
    TempDir directory;
    const std::string plainFile = dir.write("plain", "not a directory");
    for (const Words& words : {Words{"output-path=" + dir.file("absent")},
                               Words{"output=" + std::string(300, 'o')},
                               Words{"output=" + directory.path()},
                               Words{"output-path=" + plainFile}}) {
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

// Generation that runs out of memory (here under an address-space limit of 300 MB, for a text
// that needs several GB) leaves the output file empty and ends with exit status 1. The sanitizers
// reserve far more address space than the limit, so the test runs only in plain builds.
TEST_F(DejaVuRun, GenerationOutOfMemoryLeavesAnEmptyFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not work under AddressSanitizer";
#endif
    if (!HaveCommand("prlimit")) GTEST_SKIP() << "prlimit is not installed";
    std::string text;
    while (text.size() < 5000) text += "Ambrel ";
    const std::string command =
        "cd " + ShellQuoted(dir.path()) + " && prlimit --as=300000000 " + ShellQuoted(AMBREL_EXE) +
        " font=DejaVuSans.ttf font-path=" + ShellQuoted(DEJAVU_DIR) +
        " verbose=OFF resolution=50 string=" + ShellQuoted(text) + " </dev/null";
    // What an earlier run left in the file goes all the same.
    std::ofstream(dir.file("ambrel.inc")) << std::string(1 << 20, 'x');
    const Outcome run = Shell(command);
    EXPECT_EQ(run.out, "ERROR:  Out Of Memory.\n        Output file is probably incomplete.\n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(std::ifstream(dir.file("ambrel.inc")).good());
    EXPECT_EQ(ReadFile(dir.file("ambrel.inc")), "");
}

// A file that an earlier run left, longer or shorter, holds exactly the new run's bytes
// afterwards, in every kind of format.
TEST_F(DejaVuRun, AnEarlierFileIsReplacedWhole) {
    for (const std::string format : {"POV", "STL", "GLB"}) {
        const Outcome fresh = Ambrel({"verbose=OFF", "string=Ab", "format=" + format, "output=fresh"});
        ASSERT_EQ(fresh.status, 0) << format;
        const std::string expected = ReadFile(dir.file("fresh"));
        for (const size_t earlier : {expected.size() * 3, expected.size() / 2, size_t{0}}) {
            std::ofstream(dir.file("again")) << std::string(earlier, 'x');
            const Outcome again =
                Ambrel({"verbose=OFF", "string=Ab", "format=" + format, "output=again"});
            EXPECT_EQ(again.status, 0) << format << ", " << earlier;
            EXPECT_TRUE(ReadFile(dir.file("again")) == expected) << format << ", " << earlier;
        }
    }
}

TEST_F(DejaVuRun, WritesTheObjectIntoTheOutputFile) {
    const Outcome run = Ambrel({"verbose=OFF", "string=Ambrel", "format=RIB", "output=a.rib"});
    EXPECT_EQ(run.status, 0);
    const std::string text = ReadFile(dir.file("a.rib"));
    EXPECT_EQ(text.rfind("#-----", 0), 0u);
    EXPECT_NE(text.find("\n# Side Triangles:\n\nPolygon \"P\" ["), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Bad and extreme settings

// Every number of a generated file, in order.
std::vector<double> NumbersOf(const std::string& text) {
    std::vector<double> numbers;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        if (end != word.c_str() && *end == '\0') numbers.push_back(value);
    }
    return numbers;
}

TEST_F(DejaVuRun, MalformedWordsAreRejected) {
    // The word, and the line naming the accepted values that a choice or switch word adds.
    const std::pair<const char*, const char*> words[] = {
        {"depth0.5", ""},          // no equals sign
        {"output=", ""},           // empty value
        {"Format=RAW", ""},        // keyword in the wrong case
        {"bevel-type=round", "       bevel-type takes ROUND or FLAT\n"},  // value in the wrong case
        {"resolution=fine", ""},   // not a count
        {"cut=.x", ""},            // not a number
        {"depth=1e400", ""},       // beyond the doubles
        {"cut=-1e999", ""},
        {"depth=nan", ""},
    };
    for (const auto& [word, hint] : words) {
        const Outcome run = Ambrel({"verbose=OFF", word, "format=RAW"});
        EXPECT_EQ(run.out, "\nERROR: Invalid command line option \"" + std::string(word) + "\"\n" +
                               hint + "\n")
            << word;
        EXPECT_EQ(run.status, 1) << word;
        EXPECT_FALSE(std::ifstream(dir.file("ambrel.inc")).good()) << word;
    }
}

// The largest precision writes every number as its exact decimal value, which reads back as the
// same double as the shortest text that round-trips.
TEST_F(DejaVuRun, LargestPrecisionWritesExactNumbers) {
    ASSERT_EQ(Ambrel({"verbose=OFF", "format=RAW", "precision=17", "output=17.raw"}).status, 0);
    const Outcome run = Ambrel({"verbose=OFF", "format=RAW", "precision=65535", "output=exact.raw"});
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.status, 0);
    const std::string exact = ReadFile(dir.file("exact.raw"));
    EXPECT_NE(exact.find(" 0.1000000000000000055511151231257827021181583404541015625"), std::string::npos);
    const std::vector<double> numbers = NumbersOf(exact);
    EXPECT_GT(numbers.size(), 100u);
    EXPECT_EQ(numbers, NumbersOf(ReadFile(dir.file("17.raw"))));
}

// Resolution 0 gives curves no points at all: a glyph of straight edges is built as always, and
// one drawn only with curves (DejaVu's O, whose on-curve points all start curves) has nothing left.
TEST_F(DejaVuRun, ResolutionZero) {
    ASSERT_EQ(Ambrel({"verbose=OFF", "format=RAW", "char=A", "output=5.raw"}).status, 0);
    const Outcome straight = Ambrel({"verbose=OFF", "format=RAW", "char=A", "resolution=0", "output=0.raw"});
    EXPECT_EQ(straight.out, "");
    EXPECT_EQ(straight.status, 0);
    EXPECT_EQ(ReadFile(dir.file("0.raw")), ReadFile(dir.file("5.raw")));
    EXPECT_FALSE(ReadFile(dir.file("0.raw")).empty());

    const Outcome curved = Ambrel({"verbose=OFF", "format=RAW", "char=O", "resolution=0", "output=o.raw"});
    EXPECT_EQ(curved.out, "");
    EXPECT_EQ(curved.status, 0);
    EXPECT_EQ(ReadFile(dir.file("o.raw")), "");
}

// A string longer than 65,535 characters is laid out in full: its extent grows by the same
// advance for every space, with no wrap of its length.
TEST_F(DejaVuRun, StringOfAHundredThousandCharacters) {
    auto xMax = [this](size_t spaces) {
        const Outcome run = Ambrel({"verbose=OFF", "xpos=LEFT", "precision=17", "output=long.pov",
                                    "string=" + std::string(spaces, ' ') + "A"});
        EXPECT_EQ(run.out, "") << spaces;
        EXPECT_EQ(run.status, 0) << spaces;
        const std::string text = ReadFile(dir.file("long.pov"));
        const size_t at = text.find("_XMax   = ");
        return at == std::string::npos ? 0.0 : std::strtod(text.c_str() + at + 10, nullptr);
    };
    const double one = xMax(1);
    const double advance = xMax(2) - one;
    ASSERT_GT(advance, 0.1);
    EXPECT_NEAR(xMax(99999), one + 99998 * advance, 1e-6);
}

TEST_F(DejaVuRun, ConfigurationFilesOfAnySize) {
    // 10 MB of words: the first 200 apply and the rest, bad words included, are not read.
    std::string many;
    for (int i = 1; i < 200; ++i) many += "depth=0." + std::to_string(i) + "\n";
    many += "name=FIRST200\n";
    while (many.size() < 10000000) many += "name=LATER bogus verbose=on\n";
    dir.write("many.cfg", many);
    // One word of 10 MB.
    const std::string longName(10000000, 'N');
    dir.write("long.cfg", "name=" + longName);

    const Outcome manyWords = Ambrel({"verbose=OFF", "config=many.cfg"});
    EXPECT_EQ(manyWords.out, "");
    EXPECT_EQ(manyWords.status, 0);
    EXPECT_NE(ReadFile(dir.file("ambrel.inc")).find("#declare FIRST200 = "), std::string::npos);

    const Outcome longWord = Ambrel({"verbose=OFF", "config=long.cfg"});
    EXPECT_EQ(longWord.out, "");
    EXPECT_EQ(longWord.status, 0);
    EXPECT_NE(ReadFile(dir.file("ambrel.inc")).find("#declare " + longName + " = "), std::string::npos);

    // A file that never ends and holds no whitespace stops at the longest word that can be held.
    const Outcome endless = Ambrel({"verbose=OFF", "config=/dev/zero"});
    EXPECT_EQ(endless.out, "\nERROR: Invalid command line option \"config=/dev/zero\"\n\n");
    EXPECT_EQ(endless.status, 1);
}

// A font file given as a configuration file: its first word (the bytes up to the first
// whitespace) is no option.
TEST_F(DejaVuRun, BinaryConfigurationFile) {
    const std::string font = ReadFile(DEJAVU_SANS);
    // The first word of the file is reported up to its first NUL byte: for a TrueType file,
    // which starts with 00 01 00 00, that is nothing.
    std::string firstWord = font.substr(0, font.find_first_of(" \t\n\v\f\r"));
    firstWord = firstWord.substr(0, firstWord.find('\0'));
    ASSERT_EQ(firstWord, "");

    dir.write("binary.cfg", font);
    const Outcome nested = Ambrel({"verbose=OFF", "config=binary.cfg"});
    EXPECT_EQ(nested.out, "\n   ERROR: Invalid option \"" + firstWord +
                              "\"\n          in configuration file \"binary.cfg\"\n\n");
    EXPECT_EQ(nested.status, 1);

    dir.write("ambrel.def", font);
    const Outcome byDefault = Ambrel({"verbose=OFF"});
    EXPECT_EQ(byDefault.out, "\nERROR: Invalid option \"" + firstWord +
                                 "\"\n       in configuration file \"ambrel.def\"\n\n");
    EXPECT_EQ(byDefault.status, 1);
}

// ambrel.def naming itself: the files nest up to the bound, and the innermost one reports its
// config word.
TEST_F(DejaVuRun, DefaultConfigurationFileThatNamesItself) {
    dir.write("ambrel.def", "depth=0.3 config=ambrel.def");
    const Outcome run = Ambrel({"verbose=OFF"});
    EXPECT_EQ(run.out, "\n   ERROR: Invalid option \"config=ambrel.def\"\n          in configuration file \"ambrel.def\"\n\n");
    EXPECT_EQ(run.status, 1);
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

// A character whose faces cannot be built is written with its walls alone: the run succeeds,
// the verbose console names the character on a warning line of its own, and the file is written.
// (Its contours are taken as they stand; the default fill rule repairs it, see below.)
TEST(Driver, CharacterWithoutFacesGivesAWarningAndAWrittenFile) {
    TempDir dir;
    fontbuild::writeFile(dir.file("sample.ttf"), FontWithoutEar().build());
    dir.write("ambrel.inc", "an earlier object");

    const Outcome verbose = Ambrel(dir, {"font=sample.ttf", "string=AXA", "fill-rule=CONTOURS"});
    EXPECT_EQ(WithoutSpinner(verbose.out),
              GREETING +
                  Summary("Sample Regular", "\"AXA\"", "Microsoft", "ambrel.inc",
                          "POV-Ray 2.x", "AMBREL_OBJECT") +
                  "Generating triangles...[A\n   WARNING: Unable to build the faces and bevels of "
                  "character \"X\" (code 88); it has its side walls only.\nXA]...Done!\n"
                  "Writing output...Done!\n\nOutput File Successfully Created!\n\n");
    EXPECT_EQ(verbose.status, 0);
    EXPECT_NE(ReadFile(dir.file("ambrel.inc")).find("#declare S_AMBREL_OBJECT"), std::string::npos);

    const Outcome quiet = Ambrel(dir, {"font=sample.ttf", "char=X", "verbose=OFF", "format=RAW",
                                       "fill-rule=CONTOURS"});
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_NE(ReadFile(dir.file("ambrel.inc")), "");
}

// Under the fill rules the same character is filled as a renderer fills it: its contour without
// area vanishes, the X gets its faces, and the console (summary included) has no line about it.
TEST(Driver, FilledCharacterGetsItsFacesWithoutAWord) {
    TempDir dir;
    fontbuild::writeFile(dir.file("sample.ttf"), FontWithoutEar().build());
    for (const char* rule : {"fill-rule=NONZERO", "fill-rule=EVENODD"}) {
        const Outcome verbose = Ambrel(dir, {"font=sample.ttf", "string=AXA", rule});
        EXPECT_EQ(WithoutSpinner(verbose.out),
                  GREETING +
                      Summary("Sample Regular", "\"AXA\"", "Microsoft", "ambrel.inc",
                              "POV-Ray 2.x", "AMBREL_OBJECT") +
                      "Generating triangles...[AXA]...Done!\nWriting output...Done!\n\n"
                      "Output File Successfully Created!\n\n")
            << rule;
        EXPECT_EQ(verbose.status, 0) << rule;
        const Outcome quiet = Ambrel(dir, {"font=sample.ttf", "char=X", "verbose=OFF", rule});
        EXPECT_EQ(quiet.out, "") << rule;
        EXPECT_NE(ReadFile(dir.file("ambrel.inc")).find("#declare FF_AMBREL_OBJECT"),
                  std::string::npos)
            << rule;
    }
}

}  // namespace
