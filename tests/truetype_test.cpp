#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "support/font_builder.h"
#include "truetype.h"

using namespace fontbuild;

namespace {

TTFont loadMs(const Bytes& bytes) { return TTFont(bytes, 3, 1, 1033); }
TTFont loadMac(const Bytes& bytes) { return TTFont(bytes, 1, 0, 0); }

size_t tableOffset(const Bytes& font, const std::string& tag) {
    const size_t n = (size_t{font[4]} << 8) | font[5];
    for (size_t i = 0; i < n; ++i) {
        const size_t e = 12 + 16 * i;
        if (std::string(font.begin() + e, font.begin() + e + 4) == tag)
            return (size_t{font[e + 8]} << 24) | (size_t{font[e + 9]} << 16) | (size_t{font[e + 10]} << 8) | font[e + 11];
    }
    throw std::logic_error("no table " + tag);
}

}  // namespace

// ---- Font file and table directory ---------------------------------------------------------

TEST(FontFile, SampleFontDecodesItsFontWideTables) {
    TTFont font = loadMs(sampleFont().build());
    ASSERT_EQ(font.status, ERR_NONE);
    EXPECT_EQ(font.numTables, 9);
    EXPECT_EQ(font.unitsPerEm, 1000);
    EXPECT_EQ(font.xMin, 0);
    EXPECT_EQ(font.yMin, 0);
    EXPECT_EQ(font.xMax, 650);
    EXPECT_EQ(font.yMax, 700);
    EXPECT_EQ(font.indexToLocFormat, 0);
    EXPECT_EQ(font.numGlyphs, 3);
    EXPECT_EQ(font.ascender, 800);
    EXPECT_EQ(font.descender, -200);
    EXPECT_EQ(font.lineGap, 0);
    EXPECT_EQ(font.numberOfHMetrics, 3);
    EXPECT_EQ(font.fullName, "Sample Regular");
    EXPECT_EQ(font.familyName, "Sample");
    EXPECT_EQ(font.subfamilyName, "Regular");
    EXPECT_EQ(font.legalNotice, std::nullopt);
    EXPECT_EQ(font.platformID, 3);
    EXPECT_EQ(font.encodingID, 1);
    EXPECT_EQ(font.languageID, 1033);
    ASSERT_EQ(font.glyphs.size(), 3u);
    EXPECT_EQ(font.glyphs[2].advanceWidth, 700);
    EXPECT_EQ(font.glyphs[2].leftSideBearing, 50);
}

TEST(FontFile, MapCodeSelectsTheIdentifiers) {
    TempDir dir;
    writeFile(dir.file("f.ttf"), sampleFont().build());
    TTFont ms(dir.file("f.ttf"), "", MS);
    EXPECT_EQ(ms.status, ERR_NONE);
    EXPECT_EQ(ms.platformID, 3);
    EXPECT_EQ(ms.encodingID, 1);
    EXPECT_EQ(ms.languageID, 1033);
    EXPECT_EQ(ms.fullName, "Sample Regular");
    TTFont mac(dir.file("f.ttf"), "", MAC);
    EXPECT_EQ(mac.platformID, 1);
    EXPECT_EQ(mac.encodingID, 0);
    EXPECT_EQ(mac.languageID, 0);
    EXPECT_EQ(mac.fullName, "Sample Mac");
}

// T/b/font.ttf is named "InB", T/font.ttf "Bare"; T/a holds nothing. "@" stands for T, and a
// leading "~" for T without its leading slash (a name that only opens after an empty entry's "/").
TEST(FontFile, PathSearch) {
    TempDir t;
    std::filesystem::create_directory(t.file("a"));
    std::filesystem::create_directory(t.file("b"));
    FontSpec inB = sampleFont();
    inB.names = {msName(4, u"InB")};
    writeFile(t.file("b/font.ttf"), inB.build());
    FontSpec bare = sampleFont();
    bare.names = {msName(4, u"Bare")};
    writeFile(t.file("font.ttf"), bare.build());
    ASSERT_EQ(t.path()[0], '/');

    auto expand = [&](std::string s) {
        std::string out;
        for (char c : s) {
            if (c == '@') {
                out += t.path();
            } else if (c == '~') {
                out += t.path().substr(1);
            } else {
                out += c;
            }
        }
        return out;
    };
    struct Case {
        const char* path;
        const char* fileName;
        const char* found;  // full name of the font opened; null: none opens
    } cases[] = {
        {"@/a;@/b", "font.ttf", "InB"},   // first directory fails, the second opens
        {"@/a:@/b", "font.ttf", "InB"},   // ':' separates too
        {"@/b;@", "font.ttf", "InB"},     // the first candidate that opens wins
        {"@/a", "@/font.ttf", "Bare"},    // no directory holds it: the name as given
        {"", "@/font.ttf", "Bare"},       // no path
        {"@/a", "font.ttf", nullptr},     // not in the path, not in the current directory
        {";@/a", "~/font.ttf", "Bare"},   // an empty entry first gives "/" + name
        {"@/a;", "~/font.ttf", "Bare"},   // ... and last
        {"@/a;;@/a", "~/font.ttf", "Bare"},  // ... and between two separators
        {"C:@/b", "font.ttf", "InB"},     // a drive letter is an entry of its own
        {"@", "b", nullptr},              // a directory is not a font file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("path=") + c.path + " font=" + c.fileName);
        TTFont font(expand(c.fileName), expand(c.path), 3, 1, 1033);
        if (c.found) {
            EXPECT_EQ(font.status, ERR_NONE);
            EXPECT_EQ(font.fullName, c.found);
        } else {
            EXPECT_EQ(font.status, ERR_OPEN_FAILED);
        }
    }
}

TEST(FontFile, EachRequiredTableIsNeeded) {
    for (const char* tag : {"head", "maxp", "name", "loca", "hhea", "hmtx"}) {
        SCOPED_TRACE(tag);
        FontBuilder b = sampleFont().builder();
        b.omit(tag);
        EXPECT_EQ(loadMs(b.build()).status, ERR_TABLE_MISSING);
    }
}

TEST(FontFile, KernTableIsOptional) {
    FontSpec spec = sampleFont();
    spec.kernPairs.clear();
    TTFont font = loadMs(spec.build());
    EXPECT_EQ(font.status, ERR_NONE);
    EXPECT_TRUE(font.kernPairs.empty());
}

TEST(FontFile, FirstOfTwoEntriesWithOneTagIsUsed) {
    FontBuilder b = sampleFont().builder();
    HeadSpec other = sampleFont().head;
    other.unitsPerEm = 2048;
    b.add("head", headTable(other));
    EXPECT_EQ(loadMs(b.build()).unitsPerEm, 1000);
    // Listed first, the other one wins.
    b.tables.insert(b.tables.begin(), b.tables.back());
    b.tables.pop_back();
    EXPECT_EQ(loadMs(b.build()).unitsPerEm, 2048);
}

TEST(FontFile, TablesWithGapsBetweenThemStillLoad) {
    FontBuilder b = sampleFont().builder();
    for (TableEntry& e : b.tables) e.gapBefore = 100;
    TTFont font = loadMs(b.build());
    ASSERT_EQ(font.status, ERR_NONE);
    EXPECT_EQ(font.fullName, "Sample Regular");  // name is the last table, far past the packed size
    EXPECT_EQ(font.glyphs[2].advanceWidth, 700);
}

TEST(FontFile, BytesTheFileLacksReadAs0xFF) {
    FontSpec spec = sampleFont();
    spec.names = {msName(4, u"AB")};
    Bytes font = spec.build();
    // name is the last table: cut its final character (00 42) and the padding.
    const size_t nameAt = tableOffset(font, "name");
    font.resize(nameAt + 6 + 12 + 2);
    TTFont loaded = loadMs(font);
    EXPECT_EQ(loaded.status, ERR_NONE);
    EXPECT_EQ(loaded.fullName, std::string("A\xFF"));
}

TEST(FontFile, FilesTooShortForTheirDirectory) {
    const Bytes whole = sampleFont().build();
    for (size_t size : {size_t{0}, size_t{5}, size_t{12}, size_t{40}}) {
        SCOPED_TRACE(size);
        TTFont font = loadMs(Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
        EXPECT_EQ(font.status, ERR_TABLE_MISSING);
    }
}

TEST(FontFile, DamagedRequiredTablesFailTheLoad) {
    struct Case {
        const char* what;
        std::function<void(FontBuilder&)> damage;
    } cases[] = {
        {"head offset past the file", [](FontBuilder& b) { b.find("head")->offset = 0x7FFFFFF0; }},
        {"head runs past the end", [](FontBuilder& b) { b.find("head")->offset = static_cast<uint32_t>(b.build().size() - 10); }},
        {"name offset wraps 32 bits", [](FontBuilder& b) { b.find("name")->offset = 0xFFFFFFF0; }},
        {"head too short", [](FontBuilder& b) { b.data("head").resize(50); }},
        {"unitsPerEm 0", [](FontBuilder& b) { patchU16(b.data("head"), 18, 0); }},
        {"maxp too short", [](FontBuilder& b) { b.data("maxp").resize(5); }},
        {"hhea too short", [](FontBuilder& b) { b.data("hhea").resize(35); }},
        {"loca one entry short", [](FontBuilder& b) { b.data("loca").resize(6); }},
        {"loca long, stored short", [](FontBuilder& b) { patchU16(b.data("head"), 50, 1); }},
        {"hmtx offset past the file", [](FontBuilder& b) { b.find("hmtx")->offset = 100000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontBuilder b = sampleFont().builder();
        c.damage(b);
        EXPECT_EQ(loadMs(b.build()).status, ERR_BAD_FONT);
    }
}

TEST(FontFile, FileImageConstructorAndFileConstructorAgree) {
    const Bytes bytes = sampleFont().build();
    TempDir dir;
    writeFile(dir.file("s.ttf"), bytes);
    TTFont fromFile(dir.file("s.ttf"), "", 3, 1, 1033);
    TTFont fromImage = loadMs(bytes);
    EXPECT_EQ(fromFile.status, ERR_NONE);
    EXPECT_EQ(fromFile.fullName, fromImage.fullName);
    EXPECT_EQ(fromFile.glyphLocations, fromImage.glyphLocations);
}

// ---- Font-wide tables --------------------------------------------------------------------------

TEST(NamingTable, DecodesRecordsOfTheRequestedIdentifiers) {
    auto raw = [](uint16_t platform, uint16_t encoding, uint16_t language, uint16_t id, Bytes s) {
        return NameRecord{platform, encoding, language, id, std::move(s)};
    };
    struct Case {
        const char* what;
        std::vector<NameRecord> records;
        std::optional<std::string> fullName;
    } cases[] = {
        {"wide characters keep their low bytes",
         {raw(3, 1, 1033, 4, {0, 0x41, 0, 0x42, 0, 0x43, 0, 0x44, 0, 0x45})}, "ABCDE"},
        {"odd length keeps the whole characters", {raw(3, 1, 1033, 4, {0, 0x41, 0, 0x42, 0})}, "AB"},
        {"a character past U+00FF keeps its low byte", {msName(4, u"\u0141a")}, "Aa"},
        {"a low byte of 0 ends the name", {msName(4, u"ab\u0100cd")}, "ab"},
        {"another language is not kept", {msName(4, u"Deutsch", 1031)}, std::nullopt},
        {"a later record replaces an earlier one", {msName(4, u"One"), msName(4, u"Two")}, "Two"},
        {"a Macintosh record is not read for Microsoft", {macName(4, "Mac")}, std::nullopt},
        {"name ID 6 is not kept", {msName(6, u"PostScript")}, std::nullopt},
        {"no records", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontSpec spec = sampleFont();
        spec.names = c.records;
        TTFont font = loadMs(spec.build());
        ASSERT_EQ(font.status, ERR_NONE);
        EXPECT_EQ(font.fullName, c.fullName);
    }
}

TEST(NamingTable, SixNameIdsAndTheMacintoshBytes) {
    FontSpec spec = sampleFont();
    spec.names.clear();
    const char* texts[] = {"Notice", "Family", "Style", "Unique", "Full", "Version"};
    for (uint16_t id = 0; id < 6; ++id) spec.names.push_back(macName(id, texts[id]));
    spec.names.push_back(macName(7, "Trademark"));
    spec.names[4].string.push_back(0xA5);  // a Mac Roman byte is kept as stored
    TTFont font = loadMac(spec.build());
    EXPECT_EQ(font.legalNotice, "Notice");
    EXPECT_EQ(font.familyName, "Family");
    EXPECT_EQ(font.subfamilyName, "Style");
    EXPECT_EQ(font.uniqueName, "Unique");
    EXPECT_EQ(font.fullName, std::string("Full\xA5"));
    EXPECT_EQ(font.versionString, "Version");
}

TEST(NamingTable, DamagedRecordsAreSkipped) {
    FontSpec spec = sampleFont();
    spec.names = {msName(4, u"Outside"), msName(4, u"Ok"), msName(1, u"Cut")};
    FontBuilder b = spec.builder();
    Bytes& name = b.data("name");
    patchU16(name, 6 + 12 * 0 + 10, 0x4000);  // the first string starts outside the table
    patchU16(name, 6 + 12 * 2 + 8, 200);      // the third runs past its end
    TTFont font = loadMs(b.build());
    ASSERT_EQ(font.status, ERR_NONE);
    EXPECT_EQ(font.fullName, "Ok");
    EXPECT_EQ(font.familyName, std::nullopt);

    // A record count larger than the table holds reads the records that are there.
    patchU16(name, 2, 500);
    TTFont more = loadMs(b.build());
    EXPECT_EQ(more.status, ERR_NONE);
    EXPECT_EQ(more.fullName, "Ok");
}

TEST(LocationTable, ShortAndLongOffsets) {
    for (int16_t format : {int16_t{0}, int16_t{1}}) {
        SCOPED_TRACE(format);
        FontSpec spec = sampleFont();
        spec.head.indexToLocFormat = format;
        const Bytes bytes = spec.build();
        TTFont font = loadMs(bytes);
        ASSERT_EQ(font.status, ERR_NONE);
        const GlyphTables t = glyphTables(spec.glyphs, format);
        const uint32_t box = static_cast<uint32_t>(glyphDescription(spec.glyphs[0]).size());
        EXPECT_EQ(font.glyphLocations, (std::vector<uint32_t>{0, box, box, static_cast<uint32_t>(t.glyf.size())}));
    }
    // A stored short value of 100 is the byte offset 200.
    FontBuilder b = sampleFont().builder();
    patchU16(b.data("loca"), 2, 100);
    EXPECT_EQ(loadMs(b.build()).glyphLocations[1], 200u);
}

TEST(HorizontalMetrics, GlyphsPastTheFullEntries) {
    struct Case {
        const char* what;
        std::vector<Metric> full;
        std::vector<int16_t> extra;
        std::optional<uint16_t> numberOfHMetrics;
        std::vector<Metric> expected;  // per glyph of the five
    } cases[] = {
        {"one full entry", {{600, 10}}, {20, 30, 40, 50}, std::nullopt,
         {{600, 10}, {600, 20}, {600, 30}, {600, 40}, {600, 50}}},
        {"all full", {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}, {}, std::nullopt,
         {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}},
        {"no full entry: advance 0, bearings from the start", {}, {-1, -2, -3, -4, -5}, uint16_t{0},
         {{0, -1}, {0, -2}, {0, -3}, {0, -4}, {0, -5}}},
        {"more full entries than glyphs", {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}}, {}, uint16_t{9},
         {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}},
        {"table shorter than it claims", {{100, 1}, {200, 2}}, {3}, uint16_t{2},
         {{100, 1}, {200, 2}, {200, 3}, {200, 0}, {200, 0}}},
        {"full entries cut short", {{100, 1}}, {}, uint16_t{3}, {{100, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontSpec spec = sampleFont();
        spec.glyphs.assign(5, GlyphSpec{});  // empty glyphs: right side bearing = advance - left
        spec.codes.clear();
        spec.kernPairs.clear();
        spec.metrics = c.full;
        spec.extraLeftSideBearings = c.extra;
        spec.numberOfHMetrics = c.numberOfHMetrics;
        TTFont font = loadMs(spec.build());
        ASSERT_EQ(font.status, ERR_NONE);
        ASSERT_EQ(font.glyphs.size(), 5u);
        for (size_t g = 0; g < 5; ++g) {
            SCOPED_TRACE(g);
            EXPECT_EQ(font.glyphs[g].advanceWidth, c.expected[g].advanceWidth);
            EXPECT_EQ(font.glyphs[g].leftSideBearing, c.expected[g].leftSideBearing);
            EXPECT_EQ(font.glyphs[g].rightSideBearing,
                      static_cast<int16_t>(c.expected[g].advanceWidth - c.expected[g].leftSideBearing));
        }
    }
}

TEST(HorizontalMetrics, RightSideBearingWrapsTo16Bits) {
    FontSpec spec = sampleFont();
    spec.glyphs.assign(1, GlyphSpec{});
    spec.codes.clear();
    spec.kernPairs.clear();
    spec.metrics = {{65535, -32768}};
    TTFont font = loadMs(spec.build());
    ASSERT_EQ(font.status, ERR_NONE);
    EXPECT_EQ(font.glyphs[0].rightSideBearing, 32767);  // 98303 modulo 65536
}

// ---- DejaVu Sans against fontTools -------------------------------------------------------------

namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Runs a command and returns what it printed; the exit status must be 0.
std::string runCommand(const std::string& command) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return "";
    std::string out;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
    const int rc = pclose(pipe.release());
    return rc == 0 ? out : "";
}

}  // namespace

TEST(RealFont, DejaVuSansAgreesWithFontTools) {
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << kDejaVuSans << " is not installed";
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "f = TTFont(sys.argv[1])\n"
        "h = f['head']\n"
        "print('unitsPerEm', h.unitsPerEm)\n"
        "print('box', h.xMin, h.yMin, h.xMax, h.yMax)\n"
        "print('numGlyphs', f['maxp'].numGlyphs)\n"
        "print('fullName', f['name'].getName(4, 3, 1, 0x409).toUnicode())\n"
        "order = f.getGlyphOrder()\n"
        "for g in (0, 1, 3, 36, 1000, 6252):\n"
        "    print('advance', g, f['hmtx'][order[g]][0], f['hmtx'][order[g]][1])\n";
    const std::string expected =
        runCommand("/usr/bin/python3 -c \"" + script + "\" " + kDejaVuSans);
    ASSERT_FALSE(expected.empty()) << "fontTools (Debian python3-fonttools) did not decode " << kDejaVuSans;

    TTFont font(kDejaVuSans, "", MS);
    ASSERT_EQ(font.status, ERR_NONE);
    std::ostringstream got;
    got << "unitsPerEm " << font.unitsPerEm << "\n";
    got << "box " << font.xMin << " " << font.yMin << " " << font.xMax << " " << font.yMax << "\n";
    got << "numGlyphs " << font.numGlyphs << "\n";
    got << "fullName " << font.fullName.value_or("(null)") << "\n";
    for (int g : {0, 1, 3, 36, 1000, 6252})
        got << "advance " << g << " " << font.glyphs[g].advanceWidth << " " << font.glyphs[g].leftSideBearing << "\n";
    EXPECT_EQ(got.str(), expected);
}
