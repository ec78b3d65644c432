#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#include "support/font_builder.h"
#include "truetype.h"

using namespace fontbuild;

namespace {

// The numbers are platform, encoding and language, in that order. They choose both the naming
// records and the character map, so a font loaded with 3, 1, 1033 shows neither the names nor the
// map stored under 1, 0, 0.
TTFont loadMs(const Bytes& bytes) { return TTFont(bytes, 3, 1, 1033); }
TTFont loadMac(const Bytes& bytes) { return TTFont(bytes, 1, 0, 0); }

// Walks the table directory in the image itself, independently of the reader under test. The table
// count is the big-endian word at bytes 4 and 5; entries of 16 bytes follow from byte 12, each
// with its tag first and its offset at +8. The third entry, for example, starts at 12 + 32 = 44
// and has its offset at 52. An unknown tag throws, which fails the calling test instead of letting
// it patch a wrong place.
size_t tableOffset(const Bytes& font, const std::string& tag) {
    const size_t n = (size_t{font[4]} << 8) | font[5];
    for (size_t i = 0; i < n; ++i) {
        const size_t e = 12 + 16 * i;
        if (std::string(font.begin() + e, font.begin() + e + 4) == tag)
            return (size_t{font[e + 8]} << 24) | (size_t{font[e + 9]} << 16) | (size_t{font[e + 10]} << 8) | font[e + 11];
    }
    throw std::logic_error("no table " + tag);
}

// Every field of two glyph records agrees.
void expectSameRecord(const GLYPH& got, const GLYPH& want, size_t g) {
    SCOPED_TRACE(testing::Message() << "glyph " << g);
    EXPECT_EQ(got.numberOfContours, want.numberOfContours);
    EXPECT_EQ(std::make_tuple(got.xMin, got.yMin, got.xMax, got.yMax),
              std::make_tuple(want.xMin, want.yMin, want.xMax, want.yMax));
    EXPECT_EQ(std::make_tuple(got.advanceWidth, got.leftSideBearing, got.rightSideBearing),
              std::make_tuple(want.advanceWidth, want.leftSideBearing, want.rightSideBearing));
    ASSERT_EQ(got.contours.size(), want.contours.size());
    for (size_t k = 0; k < got.contours.size(); ++k) {
        const std::vector<POINT>& a = got.contours[k].points;
        const std::vector<POINT>& b = want.contours[k].points;
        ASSERT_EQ(a.size(), b.size()) << "contour " << k;
        for (size_t j = 0; j < a.size(); ++j)
            ASSERT_EQ(std::make_tuple(a[j].x, a[j].y, a[j].type), std::make_tuple(b[j].x, b[j].y, b[j].type))
                << "contour " << k << " point " << j;
    }
}

// A freshly opened font has decoded no glyph; looking its glyphs up one at a time, the last
// first (so that composites come before their components), gives every glyph the record that
// decoding the whole font in one pass gives it.
void expectLazyMatchesEager(TTFont& font) {
    ASSERT_EQ(font.glyphs.decodedCount(), 0u);
    ASSERT_EQ(font.glyphs.size(), font.numGlyphs);
    const std::vector<GLYPH> eager = font.glyphs.decodeEveryGlyph();
    ASSERT_EQ(font.glyphs.decodedCount(), 0u);
    ASSERT_EQ(eager.size(), font.glyphs.size());
    for (size_t g = eager.size(); g-- > 0;) {
        expectSameRecord(font.glyphs[g], eager[g], g);
        if (testing::Test::HasFatalFailure()) return;
    }
    EXPECT_EQ(font.glyphs.decodedCount(), eager.size());
}

void expectLazyMatchesEager(const Bytes& bytes) {
    TTFont font = loadMs(bytes);
    ASSERT_EQ(font.status, ERR_NONE);
    expectLazyMatchesEager(font);
}

}  // namespace

// ---- Font file and table directory ---------------------------------------------------------

TEST(FontFile, SampleFontDecodesItsFontWideTables) {
    TTFont font = loadMs(sampleFont().build());
    ASSERT_EQ(font.status, ERR_NONE);
    // Nine is the eight tables the reader requires plus the optional kern table.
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
    // A name without a record stays unset rather than becoming an empty string, so callers can
    // tell the two apart.
    EXPECT_EQ(font.legalNotice, std::nullopt);
    EXPECT_EQ(font.platformID, 3);
    EXPECT_EQ(font.encodingID, 1);
    EXPECT_EQ(font.languageID, 1033);
    // Asserted, not merely expected, because the next lines index glyph 2 and would read outside
    // the vector if there were fewer.
    ASSERT_EQ(font.glyphs.size(), 3u);
    EXPECT_EQ(font.glyphs[2].advanceWidth, 700);
    EXPECT_EQ(font.glyphs[2].leftSideBearing, 50);
}

// The constructor that takes a map code instead of three numbers turns MS into 3, 1, 1033 and MAC
// into 1, 0, 0. The full name proves that the numbers are used as well as stored: the same file
// answers with its Microsoft name in one case and its Macintosh name in the other.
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
    FontDef inB = sampleFont();
    inB.names = {msName(4, u"InB")};
    writeFile(t.file("b/font.ttf"), inB.build());
    FontDef bare = sampleFont();
    bare.names = {msName(4, u"Bare")};
    writeFile(t.file("font.ttf"), bare.build());
    // The "~" shorthand drops the first character of the directory's path, which gives the
    // intended name only if that character is the slash.
    ASSERT_EQ(t.path()[0], '/');

    // Replaces the shorthands one character at a time and does not look again at what it inserted.
    // With T at /tmp/x, "@/a;@/b" becomes "/tmp/x/a;/tmp/x/b" and "~/font.ttf" becomes
    // "tmp/x/font.ttf". T must hold no ';' or ':' of its own, since the search would split the
    // path there.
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
    // The two fonts differ in their full name alone, so the name found tells which candidate was
    // opened. In the drive letter row the ':' splits "C:@/b" into "C" and the directory b; the
    // first holds nothing and the second gives the font.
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
        // The constructor takes the file name before the search path, the reverse of the order in
        // the rows above.
        TTFont font(expand(c.fileName), expand(c.path), 3, 1, 1033);
        if (c.found) {
            EXPECT_EQ(font.status, ERR_NONE);
            EXPECT_EQ(font.fullName, c.found);
        } else {
            EXPECT_EQ(font.status, ERR_OPEN_FAILED);
        }
    }
}

// Drops one table at a time from an otherwise sound font. An absent table has a status of its own,
// ERR_TABLE_MISSING; a table that is listed but unusable gives ERR_BAD_FONT, which
// DamagedRequiredTablesFailTheLoad covers.
TEST(FontFile, EachRequiredTableIsNeeded) {
    for (const char* tag : {"head", "maxp", "name", "loca", "cmap", "glyf", "hhea", "hmtx"}) {
        SCOPED_TRACE(tag);
        FontBuilder b = sampleFont().builder();
        b.omit(tag);
        EXPECT_EQ(loadMs(b.build()).status, ERR_TABLE_MISSING);
    }
}

// A font without pairs is a full success: the status stays ERR_NONE and the lack shows only in the
// empty pair list.
TEST(FontFile, KernTableIsOptional) {
    FontDef desc = sampleFont();
    desc.kernPairs.clear();
    TTFont font = loadMs(desc.build());
    EXPECT_EQ(font.status, ERR_NONE);
    EXPECT_TRUE(font.kernPairs.empty());
}

// Appends a second head entry that differs in unitsPerEm, 2048 against 1000, so that the value
// loaded tells which entry was taken. The choice follows the order of the directory, and reversing
// the two entries reverses the result.
TEST(FontFile, FirstOfTwoEntriesWithOneTagIsUsed) {
    FontBuilder b = sampleFont().builder();
    HeadFields other = sampleFont().head;
    other.unitsPerEm = 2048;
    b.add("head", headTable(other));
    EXPECT_EQ(loadMs(b.build()).unitsPerEm, 1000);
    // Listed first, the other one wins.
    b.tables.insert(b.tables.begin(), b.tables.back());
    // The insertion copied the appended entry to the front and left the original at the end.
    // Removing it brings the directory back to two head entries, now in the opposite order.
    b.tables.pop_back();
    EXPECT_EQ(loadMs(b.build()).unitsPerEm, 2048);
}

// Directory offsets, not the sum of the table lengths, must decide how far the reader goes. With
// 100 spare bytes ahead of each of the nine tables, the last one lies some 900 bytes beyond where
// a tightly packed file would have it.
TEST(FontFile, TablesWithGapsBetweenThemStillLoad) {
    FontBuilder b = sampleFont().builder();
    for (TableEntry& e : b.tables) e.gapBefore = 100;
    TTFont font = loadMs(b.build());
    ASSERT_EQ(font.status, ERR_NONE);
    EXPECT_EQ(font.fullName, "Sample Regular");  // name is the last table, far past the packed size
    EXPECT_EQ(font.glyphs[2].advanceWidth, 700);
}

TEST(FontFile, BytesTheFileLacksReadAs0xFF) {
    FontDef desc = sampleFont();
    desc.names = {msName(4, u"AB")};
    Bytes font = desc.build();
    // name is the last table: cut its final character (00 42) and the padding.
    const size_t nameAt = tableOffset(font, "name");
    // Keeps the 6-byte header of the table, its single 12-byte record and the 2 bytes of "A", 20
    // bytes in all. The record still promises 4 bytes of text.
    font.resize(nameAt + 6 + 12 + 2);
    TTFont loaded = loadMs(font);
    EXPECT_EQ(loaded.status, ERR_NONE);
    // The missing pair reads as FF FF, and a wide character keeps its low byte, so the second
    // character comes out as FF instead of ending the name early.
    EXPECT_EQ(loaded.fullName, std::string("A\xFF"));
}

// Each length stops at a different place: 0 is an empty image, 5 ends inside the table count at
// bytes 4 and 5, 12 ends right before the first entry, and 40 holds one whole entry (12 to 27) and
// 12 bytes of the second. In each of them required tables cannot be found, so the result is the
// same as for tables that are not listed.
TEST(FontFile, FilesTooShortForTheirDirectory) {
    const Bytes whole = sampleFont().build();
    for (size_t size : {size_t{0}, size_t{5}, size_t{12}, size_t{40}}) {
        SCOPED_TRACE(size);
        TTFont font = loadMs(Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
        EXPECT_EQ(font.status, ERR_TABLE_MISSING);
    }
}

TEST(FontFile, DamagedRequiredTablesFailTheLoad) {
    // A row edits the builder, either an entry's recorded offset or a table's bytes, before the
    // image is assembled. The wrapping offset matters because 0xFFFFFFF0 plus the table's length
    // passes 2^32 and comes out small, so an end check in 32 bits would accept it. The sample's
    // three glyphs need four locations: 8 bytes in short form, so 6 bytes are one entry short, and
    // setting the format word to long asks for 16 where 8 are stored.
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

// One constructor reads from disk, the other gets the bytes, and both must decode the same font.
// The gaps and the unused 5000-byte table make the file differ from a compact image, which is
// where reading by pieces could go astray.
TEST(FontFile, FileImageConstructorAndFileConstructorAgree) {
    FontBuilder b = sampleFont().builder();
    for (TableEntry& e : b.tables) e.gapBefore = 64;  // the file reads past the packed size
    b.add("post", Bytes(5000, 0x55));                  // a table the reader has no use for
    const Bytes bytes = b.build();
    TempDir dir;
    writeFile(dir.file("s.ttf"), bytes);
    TTFont fromFile(dir.file("s.ttf"), "", 3, 1, 1033);
    TTFont fromImage = loadMs(bytes);
    // Comparing the two fonts with each other would also pass if both had failed alike, so the
    // status and the name of one are pinned to known values first.
    EXPECT_EQ(fromFile.status, ERR_NONE);
    EXPECT_EQ(fromFile.fullName, "Sample Regular");
    EXPECT_EQ(fromFile.fullName, fromImage.fullName);
    EXPECT_EQ(fromFile.glyphLocations, fromImage.glyphLocations);
    EXPECT_EQ(fromFile.NumPoints(2, 1), fromImage.NumPoints(2, 1));
    EXPECT_EQ(fromFile.kernPairs.size(), 2u);
}

// ---- Font-wide tables --------------------------------------------------------------------------

TEST(NamingTable, DecodesRecordsOfTheRequestedIdentifiers) {
    // Takes the string as stored bytes, where msName starts from text. An odd length such as 00 41
    // 00 42 00 cannot be written as whole wide characters, so that row needs the bytes.
    auto raw = [](uint16_t platform, uint16_t encoding, uint16_t language, uint16_t id, Bytes s) {
        return NameRecord{platform, encoding, language, id, std::move(s)};
    };
    // Wide characters shrink to their low byte. U+0141 is stored as 01 41 and becomes 41, the
    // letter A, while U+0100 has a low byte of 0, which ends the name, so "ab", U+0100, "cd"
    // leaves "ab". A record of other identifiers or of an ID that is not kept leaves the full name
    // unset.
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
        FontDef desc = sampleFont();
        desc.names = c.records;
        TTFont font = loadMs(desc.build());
        // The name table is required but its records are not: even the row with an empty record
        // list must load.
        ASSERT_EQ(font.status, ERR_NONE);
        EXPECT_EQ(font.fullName, c.fullName);
    }
}

TEST(NamingTable, SixNameIdsAndTheMacintoshBytes) {
    FontDef desc = sampleFont();
    desc.names.clear();
    const char* texts[] = {"Notice", "Family", "Style", "Unique", "Full", "Version"};
    // The records are added in the order of their IDs, so the index into the list equals the name
    // ID; the change to entry 4 below relies on that to hit the full name.
    for (uint16_t id = 0; id < 6; ++id) desc.names.push_back(macName(id, texts[id]));
    desc.names.push_back(macName(7, "Trademark"));
    desc.names[4].string.push_back(0xA5);  // a Mac Roman byte is kept as stored
    TTFont font = loadMac(desc.build());
    EXPECT_EQ(font.legalNotice, "Notice");
    EXPECT_EQ(font.familyName, "Family");
    EXPECT_EQ(font.subfamilyName, "Style");
    EXPECT_EQ(font.uniqueName, "Unique");
    EXPECT_EQ(font.fullName, std::string("Full\xA5"));
    EXPECT_EQ(font.versionString, "Version");
}

TEST(NamingTable, DamagedRecordsAreSkipped) {
    FontDef desc = sampleFont();
    desc.names = {msName(4, u"Outside"), msName(4, u"Ok"), msName(1, u"Cut")};
    FontBuilder b = desc.builder();
    // A reference to the builder's own bytes, so patches made through it reach each later build.
    // The second load below therefore still has both damaged records, with the false count on top.
    // Records are 12 bytes long after a 6-byte header, with the string's length at +8 and its
    // offset at +10.
    Bytes& name = b.data("name");
    patchU16(name, 6 + 12 * 0 + 10, 0x4000);  // the first string starts outside the table
    patchU16(name, 6 + 12 * 2 + 8, 200);      // the third runs past its end
    TTFont font = loadMs(b.build());
    ASSERT_EQ(font.status, ERR_NONE);
    EXPECT_EQ(font.fullName, "Ok");
    // A record whose string runs past the table is dropped whole; its name stays unset instead of
    // being cut to the bytes that exist.
    EXPECT_EQ(font.familyName, std::nullopt);

    // A record count larger than the table holds reads the records that are there.
    patchU16(name, 2, 500);
    // 500 records would need 6 + 500 * 12 = 6006 bytes. The reader must stop at the table's end
    // and still keep "Ok" from the sound record.
    TTFont more = loadMs(b.build());
    EXPECT_EQ(more.status, ERR_NONE);
    EXPECT_EQ(more.fullName, "Ok");
}

// The same glyphs are laid out with both location formats, and the decoded byte offsets must be
// equal. Short entries store half the offset and are doubled on reading. Three glyphs give four
// locations, the last being the end of the outline data, and a glyph's length is the difference
// between its own location and the next.
TEST(LocationTable, ShortAndLongOffsets) {
    for (int16_t format : {int16_t{0}, int16_t{1}}) {
        SCOPED_TRACE(format);
        FontDef desc = sampleFont();
        desc.head.indexToLocFormat = format;
        const Bytes bytes = desc.build();
        TTFont font = loadMs(bytes);
        ASSERT_EQ(font.status, ERR_NONE);
        const GlyphTables t = glyphTables(desc.glyphs, format);
        const uint32_t box = static_cast<uint32_t>(glyphDescription(desc.glyphs[0]).size());
        // Glyph 1 has no outline, so its start and its end are the same offset; this is why the
        // size of glyph 0 appears twice.
        EXPECT_EQ(font.glyphLocations, (std::vector<uint32_t>{0, box, box, static_cast<uint32_t>(t.glyf.size())}));
    }
    // A stored short value of 100 is the byte offset 200.
    FontBuilder b = sampleFont().builder();
    // Byte 2 is the second of the two-byte entries, the location of glyph 1.
    patchU16(b.data("loca"), 2, 100);
    EXPECT_EQ(loadMs(b.build()).glyphLocations[1], 200u);
}

TEST(HorizontalMetrics, GlyphsPastTheFullEntries) {
    // `full` holds the advance and bearing pairs that are stored, `extra` the bare bearings after
    // them, and `numberOfHMetrics` overrides the count written in hhea. A glyph past the claimed
    // count takes the advance of the last full entry. With two full entries and one extra bearing,
    // glyph 2 gets {200, 3}, while glyphs 3 and 4 find no bearing and get {200, 0}. If three are
    // claimed and one is stored, the last claimed entry is absent, so the later glyphs get advance
    // 0.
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
        FontDef desc = sampleFont();
        desc.glyphs.assign(5, GlyphDef{});  // empty glyphs: right side bearing = advance - left
        desc.codes.clear();
        desc.kernPairs.clear();
        desc.metrics = c.full;
        desc.extraLeftSideBearings = c.extra;
        desc.numberOfHMetrics = c.numberOfHMetrics;
        TTFont font = loadMs(desc.build());
        ASSERT_EQ(font.status, ERR_NONE);
        ASSERT_EQ(font.glyphs.size(), 5u);
        for (size_t g = 0; g < 5; ++g) {
            SCOPED_TRACE(g);
            EXPECT_EQ(font.glyphs[g].advanceWidth, c.expected[g].advanceWidth);
            EXPECT_EQ(font.glyphs[g].leftSideBearing, c.expected[g].leftSideBearing);
            // An empty glyph has a zero box, so nothing but the advance and the left bearing
            // enters the result: {200, 3} gives 197.
            EXPECT_EQ(font.glyphs[g].rightSideBearing,
                      static_cast<int16_t>(c.expected[g].advanceWidth - c.expected[g].leftSideBearing));
        }
    }
}

TEST(HorizontalMetrics, RightSideBearingWrapsTo16Bits) {
    FontDef desc = sampleFont();
    desc.glyphs.assign(1, GlyphDef{});
    desc.codes.clear();
    desc.kernPairs.clear();
    // The largest unsigned advance with the smallest signed bearing gives the largest difference
    // the two fields allow, and it does not fit the 16-bit result.
    desc.metrics = {{65535, -32768}};
    TTFont font = loadMs(desc.build());
    ASSERT_EQ(font.status, ERR_NONE);
    EXPECT_EQ(font.glyphs[0].rightSideBearing, 32767);  // 98303 modulo 65536
}

// ---- Character mapping -------------------------------------------------------------------------

namespace {

// The sample font with its character maps replaced.
Bytes withMaps(const std::vector<EncodingRecord>& records) {
    FontBuilder b = sampleFont().builder();
    // Each record names a platform, an encoding and its subtable bytes. The optional last member
    // replaces the offset that would be written for the subtable, which lets a record point
    // elsewhere. The rest of the font stays as the sample has it.
    b.set("cmap", cmapTable(records));
    return b.build();
}

}  // namespace

// A format 0 subtable is a 6-byte header followed by one glyph byte for each of 256 codes, hence
// 262 bytes. The Microsoft map listed first must be passed over, because this font is loaded with
// the Macintosh identifiers.
TEST(CharacterMap, ByteEncodingTable) {
    std::map<uint8_t, uint8_t> codes = {{65, 2}, {255, 1}};
    TTFont font = loadMac(withMaps({{3, 1, cmapFormat4({}), {}}, {1, 0, cmapFormat0(codes), {}}}));
    ASSERT_EQ(font.status, ERR_NONE);
    EXPECT_EQ(font.cmapFormat, 0);
    EXPECT_EQ(font.cmapData.size(), 262u);
    EXPECT_EQ(font.cmapData[71], 2);  // code 65 at offset 6 + 65
    EXPECT_EQ(font.getGlyphIndex(65), 2);
    EXPECT_EQ(font.getGlyphIndex(255), 1);
    EXPECT_EQ(font.getGlyphIndex(66), 0);
    // The first code the byte table cannot hold. It must answer 0 rather than index past the 262
    // bytes.
    EXPECT_EQ(font.getGlyphIndex(256), 0);
    // Looking up an unmapped code is not an error and leaves the status alone, unlike a lookup in
    // a font that holds no map.
    EXPECT_EQ(font.status, ERR_NONE);
}

TEST(CharacterMap, SegmentMappingToDeltaValues) {
    // A segment is a first code, a last code, a delta and an optional list of glyph numbers.
    // Without a list the glyph is code plus delta modulo 65536: 65 - 29 = 36, and 65530 + 10 =
    // 65540 gives 4. With a list the delta is added to the entry found, so code 400 gives 5 + 3 =
    // 8, but an entry of 0 means no glyph and stays 0, as code 401 shows.
    const std::vector<Segment> segments = {
        {32, 126, -29, {}},               // delta
        {300, 303, 0, {7, 0, 9, 2}},      // through the glyph index array
        {400, 401, 3, {5, 0}},            // array entries get the delta too, unless they are 0
        {65530, 65530, 10, {}},           // the sum wraps
        {65535, 65535, 1, {}},
    };
    TTFont font = loadMs(withMaps({{3, 1, cmapFormat4Segments(segments), {}}}));
    ASSERT_EQ(font.status, ERR_NONE);
    EXPECT_EQ(font.cmapFormat, 4);
    // The codes sit on and beside the segment borders (31 and 32, 126, 303 and 304) and in the
    // hole at 200, where a search that is off by one would show.
    const std::pair<uint16_t, uint16_t> cases[] = {
        {65, 36}, {32, 3}, {126, 97}, {31, 0}, {200, 0}, {300, 7}, {301, 0}, {302, 9}, {303, 2},
        {304, 0}, {400, 8}, {401, 0}, {65530, 4}, {65535, 0}, {0, 0},
    };
    for (const auto& [code, glyph] : cases) EXPECT_EQ(font.getGlyphIndex(code), glyph) << "code " << code;
}

// A format 4 map normally closes with a segment ending at 65535, which guarantees that a search
// stops. Here it is absent, so the search must be bounded by the segment count instead.
TEST(CharacterMap, WithoutTheFinalSegmentCodesPastTheLastEndAreUnmapped) {
    TTFont font = loadMs(withMaps({{3, 1, cmapFormat4Segments({{65, 70, 0, {}}}), {}}}));
    EXPECT_EQ(font.getGlyphIndex(65), 65);
    EXPECT_EQ(font.getGlyphIndex(71), 0);
    EXPECT_EQ(font.getGlyphIndex(65535), 0);
}

TEST(CharacterMap, SelectingTheSubtable) {
    const Bytes symbol = cmapFormat4({{'A', 1}});
    const Bytes symbolAtF000 = cmapFormat4({{0xF041, 3}});
    const Bytes unicode = cmapFormat4({{'A', 2}});
    // format, length, language, first code, count, then one glyph index per code
    const Bytes format6 = {0, 6, 0, 14, 0, 0, 0, 64, 0, 2, 0, 4, 0, 3};
    struct Case {
        const char* what;
        std::vector<EncodingRecord> records;
        bool mac;
        uint16_t status;
        uint16_t glyphOfA;
    } cases[] = {
        {"encoding 1 after encoding 0", {{3, 0, symbol, {}}, {3, 1, unicode, {}}}, false, ERR_NONE, 2},
        {"the first matching record", {{3, 1, unicode, {}}, {3, 1, symbol, {}}}, false, ERR_NONE, 2},
        {"only a symbol map, read at U+F000 and up", {{3, 0, symbolAtF000, {}}}, false, ERR_NONE, 3},
        {"no (3,1) map, only Macintosh", {{1, 0, cmapFormat0({{65, 1}}), {}}}, false, ERR_ENCODING_MISSING, 0},
        {"a Macintosh map in format 6", {{3, 1, unicode, {}}, {1, 0, format6, {}}}, true, ERR_NONE, 3},
        {"a Macintosh map in format 2", {{1, 0, Bytes{0, 2, 0, 6, 0, 0}, {}}}, true, ERR_BAD_ENCODING, 0},
        {"no records", {}, false, ERR_ENCODING_MISSING, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = withMaps(c.records);
        TTFont font = c.mac ? loadMac(bytes) : loadMs(bytes);
        EXPECT_EQ(font.status, c.status);
        if (c.status == ERR_NONE) {
            EXPECT_EQ(font.getGlyphIndex('A'), c.glyphOfA);
        }
    }
}

TEST(CharacterMap, AFailedLoadAnswersEveryLookupWithNoCharMap) {
    TTFont font = loadMs(withMaps({{1, 0, cmapFormat0({{'A', 1}}), {}}}));
    ASSERT_EQ(font.status, ERR_ENCODING_MISSING);
    EXPECT_TRUE(font.glyphs.empty());  // construction stopped before the outlines
    EXPECT_EQ(font.getGlyphIndex('A'), 0);
    EXPECT_EQ(font.status, ERR_NO_CHARMAP);
    EXPECT_EQ(font.Glyph('A'), nullptr);
}

TEST(CharacterMap, DamagedSubtables) {
    const Bytes unicode = cmapFormat4({{'A', 2}, {'B', 1}});
    // A subtable pointed outside the cmap table is passed over for the next matching one.
    {
        TTFont font = loadMs(withMaps({{3, 1, unicode, uint32_t{5000}}, {3, 1, unicode, {}}}));
        EXPECT_EQ(font.status, ERR_NONE);
        EXPECT_EQ(font.getGlyphIndex('A'), 2);
        // With no second record to fall back on, an unusable subtable counts as none, and this
        // offset also wraps 32 bits once a length is added.
        EXPECT_EQ(loadMs(withMaps({{3, 1, unicode, uint32_t{0xFFFFFFF0}}})).status, ERR_ENCODING_MISSING);
    }
    // More records than the table holds: those inside are read.
    {
        Bytes cmap = cmapTable({{3, 1, unicode, {}}});
        patchU16(cmap, 2, 4000);
        FontBuilder b = sampleFont().builder();
        b.set("cmap", cmap);
        TTFont font = loadMs(b.build());
        EXPECT_EQ(font.status, ERR_NONE);
        EXPECT_EQ(font.getGlyphIndex('B'), 1);
    }
    // A subtable longer than the table is kept up to the table's end; what lies past it maps to 0.
    {
        const std::vector<Segment> segments = {{65, 66, 0, {2, 1}}, {67, 67, 5, {}}, {0xFFFF, 0xFFFF, 1, {}}};
        Bytes sub = cmapFormat4Segments(segments);
        // Bytes 2 and 3 of a subtable are its length. 60000 is far more than the table holds, so
        // the reader has to clamp it.
        patchU16(sub, 2, 60000);
        // Only the first segment has a list, {2, 1}, and the lists come last in the subtable, so
        // the final two bytes are the entry for 'B'. 'A' and the delta segment of 'C' (67 + 5 =
        // 72) are untouched and must still map.
        sub.resize(sub.size() - 2);  // cut the glyph index entry of 'B'
        TTFont font = loadMs(withMaps({{3, 1, sub, {}}}));
        ASSERT_EQ(font.status, ERR_NONE);
        EXPECT_EQ(font.cmapData.size(), sub.size());
        EXPECT_EQ(font.getGlyphIndex('A'), 2);
        EXPECT_EQ(font.getGlyphIndex('B'), 0);
        EXPECT_EQ(font.getGlyphIndex('C'), 72);
    }
    // Segment counts and range offsets that point outside the copy.
    {
        Bytes sub = cmapFormat4Segments({{65, 66, 0, {2, 1}}, {0xFFFF, 0xFFFF, 1, {}}});
        // The range offsets of a format 4 subtable with n segments start at 14 bytes of header, 2n
        // of end codes, 2 of padding, 2n of start codes and 2n of deltas, which is 16 + 6n, or
        // byte 28 for the two segments here.
        patchU16(sub, 16 + 6 * 2, 0x7000);  // range offset of segment 0
        TTFont font = loadMs(withMaps({{3, 1, sub, {}}}));
        EXPECT_EQ(font.getGlyphIndex('A'), 0);
        // The field at byte 6 holds twice the segment count. The arrays for 32767 segments would
        // take 16 + 8 * 32767 = 262152 bytes, so nearly all of what the count promises lies
        // outside the copy, and lookups have to answer 0.
        patchU16(sub, 6, 0xFFFE);  // 32767 segments
        TTFont many = loadMs(withMaps({{3, 1, sub, {}}}));
        EXPECT_EQ(many.status, ERR_NONE);
        EXPECT_EQ(many.getGlyphIndex('A'), 0);
        EXPECT_EQ(many.getGlyphIndex(0xFFFF), 0);
    }
    // A subtable with a length of 0: nothing maps, and the font still holds its map.
    {
        Bytes sub = cmapFormat4({{'A', 2}});
        patchU16(sub, 2, 0);
        TTFont font = loadMs(withMaps({{3, 1, sub, {}}}));
        ASSERT_EQ(font.status, ERR_NONE);
        EXPECT_EQ(font.getGlyphIndex('A'), 0);
        // An unusable map still counts as a map: the lookup above did not turn the status into
        // ERR_NO_CHARMAP.
        EXPECT_EQ(font.status, ERR_NONE);
    }
}

// ---- Glyph outlines ----------------------------------------------------------------------------

TEST(GlyphOutlines, SampleGlyphsThroughTheAccessors) {
    TTFont font = loadMs(sampleFont().build());
    ASSERT_EQ(font.status, ERR_NONE);
    // Glyph 2: an outline of five points, one off the curve, and a hole of four.
    EXPECT_EQ(font.NumContours(2), 2);
    EXPECT_EQ(font.NumPoints(2, 0), 5);
    EXPECT_EQ(font.NumPoints(2, 1), 4);
    const int expected[][3] = {{50, 0, ON_CURVE},   {50, 600, ON_CURVE},  {350, 650, OFF_CURVE},
                               {650, 600, ON_CURVE}, {650, 0, ON_CURVE},   {200, 150, ON_CURVE},
                               {500, 150, ON_CURVE}, {500, 450, ON_CURVE}, {200, 450, ON_CURVE}};
    // Splits the flat list into contour and point. Entries 0 to 4 are the outline and 5 to 8 the
    // hole, so i = 6 is contour 1, point 1.
    for (int i = 0; i < 9; ++i) {
        const uint16_t c = i < 5 ? 0 : 1;
        const uint16_t p = static_cast<uint16_t>(i < 5 ? i : i - 5);
        EXPECT_EQ(font.PointX(2, c, p), expected[i][0]) << i;
        EXPECT_EQ(font.PointY(2, c, p), expected[i][1]) << i;
        EXPECT_EQ(font.PointType(2, c, p), expected[i][2]) << i;
    }
    EXPECT_EQ(font.GlyphXMin(2), 50);
    EXPECT_EQ(font.GlyphYMin(2), 0);
    EXPECT_EQ(font.GlyphXMax(2), 650);
    // The box includes the control point at (350, 650), although the points on the curve reach no
    // higher than 600.
    EXPECT_EQ(font.GlyphYMax(2), 650);
    // The right side bearing is advance - left bearing - (xMax - xMin), written out here with the
    // sample's numbers: 50 for glyph 2 and 100 for glyph 0.
    EXPECT_EQ(font.glyphs[2].rightSideBearing, 700 - 50 - 650 + 50);
    EXPECT_EQ(font.glyphs[0].rightSideBearing, 500 - 0 - 400 + 0);

    // Glyph 1 is empty: no outline, a zero box, and still its metrics.
    EXPECT_EQ(font.NumContours(1), 0);
    EXPECT_EQ(font.GlyphXMax(1), 0);
    EXPECT_EQ(font.glyphs[1].advanceWidth, 250);
    EXPECT_EQ(font.glyphs[1].rightSideBearing, 250);

    // Out of range: glyph numGlyphs, a contour or point past the last.
    EXPECT_EQ(font.NumContours(3), 0);
    EXPECT_EQ(font.NumPoints(3, 0), 0);
    EXPECT_EQ(font.NumPoints(2, 2), 0);
    EXPECT_EQ(font.NumPoints(1, 0), 0);
    // The hole has points 0 to 3, so 4 is the first number past its end.
    EXPECT_EQ(font.PointX(2, 1, 4), 0);
    EXPECT_EQ(font.PointType(3, 0, 0), 0);
    EXPECT_EQ(font.GlyphYMax(3), 0);
    EXPECT_EQ(font.GlyphXMin(65535), 0);
}

TEST(GlyphOutlines, FlagsRepeatsAndCoordinateForms) {
    ByteWriter d;
    d.s16(2).s16(-5).s16(-20).s16(1305).s16(90);  // two contours and the header's box
    // End points are numbered through the whole glyph, so the last one fixes the count: 5 means
    // six points. The flags below supply them as one, three by repetition, one and one.
    d.u16(0).u16(5);                              // end points: one point, then five
    d.u16(2).u8(0xAA).u8(0xBB);                   // two bytes of instructions, skipped
    // In a flag, bit 0x01 means on the curve, and 0x02 and 0x04 a one-byte x or y. 0x10 and 0x20
    // depend on those two: with a one-byte form they say that the value is positive, and without
    // it that the coordinate repeats and no bytes are stored. 0x08 announces a repeat count in the
    // next byte.
    d.u8(0x37);                                   // on, x and y one positive byte each
    d.u8(0x08).u8(2);                             // off, x and y words, for three points
    d.u8(0x11);                                   // on, x unchanged, y a word
    d.u8(0x27);                                   // on, x a negative byte, y a positive byte
    // The values are steps from the previous point. For x they add up to 10, 310, 305, 1305, 1305
    // and 1300, the fifth point taking no bytes at all.
    d.u8(10).s16(300).s16(-5).s16(1000).u8(5);    // x: +10, +300, -5, +1000, (same), -5
    // The y steps form a separate run after the last x step: 20, -20, -20, -13, 87, 90.
    d.u8(20).s16(-40).s16(0).s16(7).s16(100).u8(3);  // y: +20, -40, 0, +7, +100, +3
    FontDef desc = sampleFont();
    desc.glyphs[2].raw = d.bytes;
    TTFont font = loadMs(desc.build());
    ASSERT_EQ(font.status, ERR_NONE);
    ASSERT_EQ(font.NumContours(2), 2);
    ASSERT_EQ(font.NumPoints(2, 0), 1);
    ASSERT_EQ(font.NumPoints(2, 1), 5);
    // The running sums go on from the first contour into the second.
    const int expected[][3] = {{10, 20, ON_CURVE},     {310, -20, OFF_CURVE}, {305, -20, OFF_CURVE},
                               {1305, -13, OFF_CURVE}, {1305, 87, ON_CURVE},  {1300, 90, ON_CURVE}};
    for (int i = 0; i < 6; ++i) {
        const uint16_t c = i == 0 ? 0 : 1;
        const uint16_t p = static_cast<uint16_t>(i == 0 ? 0 : i - 1);
        EXPECT_EQ(font.PointX(2, c, p), expected[i][0]) << i;
        EXPECT_EQ(font.PointY(2, c, p), expected[i][1]) << i;
        EXPECT_EQ(font.PointType(2, c, p), expected[i][2]) << i;
    }
    // The points themselves start at x = 10, so -5 can come only from the header; the reader does
    // not compute the box anew.
    EXPECT_EQ(font.GlyphXMin(2), -5);  // the header's box, as stored
    EXPECT_EQ(font.GlyphYMax(2), 90);
}

TEST(GlyphOutlines, CoordinateSumsWrapAt16Bits) {
    ByteWriter d;
    d.s16(1).s16(0).s16(0).s16(0).s16(0).u16(1).u16(0);  // one contour of two points
    d.u8(0x01).u8(0x01);                                   // x and y words for both
    // Coordinates are stored by axis, not by point: both x steps come first, then both y steps.
    // The second point therefore sums to 60000 and -60000, beyond either end of a signed 16-bit
    // number.
    d.s16(30000).s16(30000).s16(-30000).s16(-30000);
    FontDef desc = sampleFont();
    desc.glyphs[2].raw = d.bytes;
    TTFont font = loadMs(desc.build());
    ASSERT_EQ(font.NumPoints(2, 0), 2);
    EXPECT_EQ(font.PointX(2, 0, 1), -5536);  // 60000 - 65536
    EXPECT_EQ(font.PointY(2, 0, 1), 5536);   // -60000 + 65536
}

TEST(GlyphOutlines, GlyphOfACharacter) {
    FontDef desc = sampleFont();
    desc.codes['Z'] = 50;  // past numGlyphs
    TTFont font = loadMs(desc.build());
    ASSERT_EQ(font.status, ERR_NONE);
    // These compare addresses: Glyph answers a pointer into the font's own glyph list and not a
    // copy, so the result is good only while the font exists.
    EXPECT_EQ(font.Glyph('A'), &font.glyphs[2]);
    EXPECT_EQ(font.Glyph(' '), &font.glyphs[1]);
    EXPECT_EQ(font.Glyph('q'), &font.glyphs[0]);  // unmapped: the missing-character glyph
    // The lookup reports the glyph number just as the map stores it, even past numGlyphs.
    // Replacing it by glyph 0 is done in Glyph, so code that uses the number directly has to be
    // ready for one that is out of range.
    EXPECT_EQ(font.getGlyphIndex('Z'), 50);
    EXPECT_EQ(font.Glyph('Z'), &font.glyphs[0]);  // a glyph the font lacks advances like glyph 0
    EXPECT_EQ(font.NumContours(50), 0);
    EXPECT_EQ(font.GlyphXMax(50), 0);
}

TEST(GlyphOutlines, AFontWithoutGlyphs) {
    FontDef desc;
    desc.names = {msName(4, u"Empty")};
    desc.codes = {{'A', 0}};
    TTFont font = loadMs(desc.build());
    ASSERT_EQ(font.status, ERR_NONE);
    EXPECT_EQ(font.numGlyphs, 0);
    // The code maps to glyph 0, but there is no glyph 0 to fall back on, so the answer is null and
    // callers have to check for it.
    EXPECT_EQ(font.Glyph('A'), nullptr);
    EXPECT_EQ(font.NumContours(0), 0);
    EXPECT_EQ(font.NumPoints(0, 0), 0);
    EXPECT_EQ(font.GlyphXMin(0), 0);
}

// Each case damages glyph 1 (a triangle) of a font whose glyphs 0 and 2 are boxes; glyph 1 then
// has no contours, keeps what its header holds, and the other glyphs load.
TEST(GlyphOutlines, DamagedGlyphsLoadWithoutContours) {
    // Writes a simple glyph with the box 1, 2, 3, 4 and whatever end points, flags and number of
    // coordinate bytes the row asks for, consistent or not. With flags of 0x37 a point takes one
    // byte for x and one for y, so a sound triangle has three flags and 6 coordinate bytes.
    auto triangle = [](std::vector<uint16_t> endPoints, std::vector<uint8_t> flagBytes, size_t coordinateBytes,
                       uint16_t instructions = 0) {
        ByteWriter d;
        d.s16(static_cast<int16_t>(endPoints.size())).s16(1).s16(2).s16(3).s16(4);
        for (uint16_t e : endPoints) d.u16(e);
        d.u16(instructions);
        for (uint8_t f : flagBytes) d.u8(f);
        for (size_t i = 0; i < coordinateBytes; ++i) d.u8(1);
        return d.bytes;
    };
    // The defaults describe the usual outcome, no contours in glyph 1 and an intact glyph 2, so
    // rows state only what differs. An end point of 65535 would mean 65536 points, one more than
    // 16 bits can count. The flag 0x3F followed by 3 stands for four points where the glyph has
    // three. The 6-byte header stops after yMin, so the other two box values read as 0.
    struct Case {
        const char* what;
        Bytes glyph;
        std::function<void(FontBuilder&)> damage;  // applied to the assembled tables
        std::array<int16_t, 4> box;
        int16_t contours = 0;
        bool glyph2Intact = true;
    } cases[] = {
        {"the sound triangle (for reference)", triangle({2}, {0x37, 0x37, 0x37}, 6), nullptr, {1, 2, 3, 4}, 1},
        {"end points equal", triangle({1, 1}, {0x37, 0x37}, 4), nullptr, {1, 2, 3, 4}},
        {"end points falling", triangle({2, 1}, {0x37, 0x37, 0x37}, 6), nullptr, {1, 2, 3, 4}},
        {"last end point 65535", triangle({65535}, {0x3F, 0xFF}, 0), nullptr, {1, 2, 3, 4}},
        {"instructions past the data", triangle({2}, {0x37, 0x37, 0x37}, 6, 500), nullptr, {1, 2, 3, 4}},
        {"flags past the data", triangle({2}, {0x37, 0x37}, 0), nullptr, {1, 2, 3, 4}},
        {"coordinates past the data", triangle({2}, {0x37, 0x37, 0x37}, 5), nullptr, {1, 2, 3, 4}},
        {"a repeat past the points", triangle({2}, {0x3F, 3}, 8), nullptr, {1, 2, 3, 4}},
        {"a repeat count past the data", triangle({2}, {0x3F}, 0), nullptr, {1, 2, 3, 4}},
        {"a header cut short", Bytes{0, 1, 0, 1, 0, 2}, nullptr, {1, 2, 0, 0}},
        {"locations out of order", triangle({2}, {0x37, 0x37, 0x37}, 6),
         [](FontBuilder& b) {
             // Entry 1 is the start of glyph 1, and entry 2 is both its end and the start of glyph
             // 2. Setting entry 2 to entry 1 minus 1 puts that end two bytes before the start,
             // since short entries count in units of two bytes.
             Bytes& loca = b.data("loca");
             patchU16(loca, 4, static_cast<uint16_t>(((loca[2] << 8) | loca[3]) - 1));  // glyph 2 moves too
         },
         {1, 2, 3, 4}, 0, false},
        {"end location past the table", triangle({2}, {0x37, 0x37, 0x37}, 6),
         [](FontBuilder& b) {
             b.data("glyf").resize(b.data("glyf").size() - 12);  // drop glyph 2
             // 0x4000 stands for byte 0x8000, well past the table. Glyph 1 still begins inside it,
             // so its header can be read, but its end cannot be honoured; glyph 2 begins and ends
             // out there and has no outline.
             patchU16(b.data("loca"), 4, 0x4000);
             patchU16(b.data("loca"), 6, 0x4000);
         },
         {1, 2, 3, 4}, 0, false},
    };
    GlyphDef box;
    box.contours = {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontDef desc = sampleFont();
        desc.glyphs = {box, GlyphDef{}, box};
        desc.glyphs[1].raw = c.glyph;
        FontBuilder b = desc.builder();
        // Most rows carry no damage function, and calling an empty one would throw.
        if (c.damage) c.damage(b);
        TTFont font = loadMs(b.build());
        ASSERT_EQ(font.status, ERR_NONE);
        EXPECT_EQ(font.NumContours(1), c.contours);
        EXPECT_EQ(font.glyphs[1].contours.size(), static_cast<size_t>(c.contours));
        EXPECT_EQ(font.GlyphXMin(1), c.box[0]);
        EXPECT_EQ(font.GlyphYMin(1), c.box[1]);
        EXPECT_EQ(font.GlyphXMax(1), c.box[2]);
        EXPECT_EQ(font.GlyphYMax(1), c.box[3]);
        // Metrics come from a table of their own, so a broken outline does not cost the glyph its
        // advance.
        EXPECT_EQ(font.glyphs[1].advanceWidth, 250);
        EXPECT_EQ(font.NumPoints(0, 0), 4);
        EXPECT_EQ(font.NumPoints(2, 0), c.glyph2Intact ? 4 : 0);
    }
}

TEST(GlyphOutlines, AGlyphStartingPastTheTableIsEmpty) {
    FontDef desc = sampleFont();
    FontBuilder b = desc.builder();
    patchU16(b.data("loca"), 4, 0x7000);  // glyph 2: 0xE000 to 0xF000, past the table
    patchU16(b.data("loca"), 6, 0x7800);
    TTFont font = loadMs(b.build());
    ASSERT_EQ(font.status, ERR_NONE);
    EXPECT_EQ(font.NumContours(2), 0);
    // No part of the header is inside the table either, so the box is zero, whereas a glyph that
    // is damaged after its header keeps the stored box.
    EXPECT_EQ(font.GlyphXMax(2), 0);
    EXPECT_EQ(font.glyphs[2].advanceWidth, 700);
    EXPECT_EQ(font.NumContours(0), 1);
}

// ---- Composite glyphs --------------------------------------------------------------------------

namespace {

using Points = std::vector<std::tuple<int, int, bool>>;  // x, y, on the curve

// The contours of a glyph as the accessors give them.
std::vector<Points> contoursOf(const TTFont& font, uint16_t glyph) {
    // Goes through the public accessors alone, so a comparison covers the point order, the
    // coordinates and the curve flags as other code would see them.
    std::vector<Points> contours;
    for (int c = 0; c < font.NumContours(glyph); ++c) {
        const auto ci = static_cast<uint16_t>(c);
        Points points;
        for (uint16_t p = 0; p < font.NumPoints(glyph, ci); ++p)
            points.emplace_back(font.PointX(glyph, ci, p), font.PointY(glyph, ci, p),
                                font.PointType(glyph, ci, p) == ON_CURVE);
        contours.push_back(points);
    }
    return contours;
}

// Glyphs 0 to 3 of the composite fixtures: the box of the sample font; a clockwise quadrilateral
// with a control point and odd coordinates, so that halves appear when it is scaled; a square
// with a square hole; and an empty glyph. Composites follow from glyph 4 on. Every glyph has a
// metric entry of its own, advance 600 + its index.
constexpr uint16_t kQuad = 1, kRing = 2, kEmpty = 3, kFirstComposite = 4;
// Repeats the quadrilateral that compositeFont builds; the two have to be changed together.
const Points kQuadPoints = {{0, 0, true}, {1, 9, false}, {11, 9, true}, {11, 0, true}};

FontDef compositeFont(const std::vector<GlyphDef>& composites) {
    FontDef desc = sampleFont();
    GlyphDef quad, ring;
    quad.contours = {{{0, 0}, {1, 9, false}, {11, 9}, {11, 0}}};
    ring.contours = {{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}};
    // The braces copy the sample's first glyph before the assignment replaces the list it is taken
    // from.
    desc.glyphs = {desc.glyphs[0], quad, ring, GlyphDef{}};
    desc.glyphs.insert(desc.glyphs.end(), composites.begin(), composites.end());
    desc.metrics.clear();
    for (size_t g = 0; g < desc.glyphs.size(); ++g) desc.metrics.push_back({static_cast<uint16_t>(600 + g), 0});
    desc.codes = {{'A', kFirstComposite}};
    desc.kernPairs.clear();
    return desc;
}

// The two numbers are a shift in font units, added to the component's points after any transform.
ComponentDef offset(uint16_t glyph, int32_t dx, int32_t dy) { return ComponentDef{glyph, dx, dy}; }
// The factors apply as x' = xx * x + yx * y + dx and y' = xy * x + yy * y + dy. With 0, 1, -1, 0
// and a shift of (1, 1), a quarter turn, the point (1, 9) goes to (-9 + 1, 1 + 1) = (-8, 2).
ComponentDef scaled(uint16_t glyph, double xx, double xy, double yx, double yy, int32_t dx = 0, int32_t dy = 0) {
    ComponentDef c{glyph, dx, dy};
    c.xx = xx, c.xy = xy, c.yx = yx, c.yy = yy;
    return c;
}
// With matchPoints set, the two places that otherwise hold the shift hold point numbers. The
// component is moved so that its own point lands on the given point of what has already been
// placed.
ComponentDef matched(uint16_t glyph, int32_t parentPoint, int32_t componentPoint) {
    ComponentDef c{glyph, parentPoint, componentPoint};
    c.matchPoints = true;
    return c;
}

}  // namespace

// Each case adds composites from glyph 4 on and looks at the last one: its contours are its
// components', in order, transformed and offset, rounded once at the end (floor(v + 0.5)); its
// header box and its metrics stay as stored.
TEST(CompositeGlyphs, ComponentsArePlacedTransformedAndRounded) {
    ComponentDef scaledOffset = scaled(kQuad, 0.5, 0, 0, 0.5, 10, 20);
    scaledOffset.extraFlags = 0x0800;  // SCALED_COMPONENT_OFFSET
    ComponentDef matchedAndScaled = matched(kQuad, 10, 3);
    matchedAndScaled.xx = matchedAndScaled.yy = 0.5;
    GlyphDef withInstructions = compositeGlyph({offset(kQuad, 0, 0)});
    withInstructions.compositeInstructions = Bytes{0xB0, 0x01, 0x2C};
    const auto quadPlus = [](int dx, int dy) {
        Points p = kQuadPoints;
        for (auto& [x, y, on] : p) x += dx, y += dy;
        return p;
    };
    struct Case {
        const char* what;
        std::vector<GlyphDef> composites;
        std::vector<Points> contours;
    } cases[] = {
        {"one component as it stands", {compositeGlyph({offset(kQuad, 0, 0)})}, {kQuadPoints}},
        {"byte and word offsets, contours in component order",
         {compositeGlyph({offset(kQuad, 3, -4), offset(kRing, 300, -200)})},
         {quadPlus(3, -4),
          {{300, -200, true}, {300, -196, true}, {304, -196, true}, {304, -200, true}},
          {{301, -199, true}, {303, -199, true}, {303, -197, true}, {301, -197, true}}}},
        {"a scale, halves rounded up; the offset is not scaled",
         {compositeGlyph({scaled(kQuad, 0.5, 0, 0, 0.5, 100, 0)})},
         {{{100, 0, true}, {101, 5, false}, {106, 5, true}, {106, 0, true}}}},
        {"an x and a y scale, halves below zero rounded up too",
         {compositeGlyph({scaled(kQuad, -0.5, 0, 0, -1.5)})},
         {{{0, 0, true}, {0, -13, false}, {-5, -13, true}, {-5, 0, true}}}},
        {"a two-by-two transform: a quarter turn",
         {compositeGlyph({scaled(kQuad, 0, 1, -1, 0, 1, 1)})},
         {{{1, 1, true}, {-8, 2, false}, {-8, 12, true}, {1, 12, true}}}},
        {"SCALED_COMPONENT_OFFSET scales the offset too",
         {compositeGlyph({scaledOffset})},
         {{{5, 10, true}, {6, 15, false}, {11, 15, true}, {11, 10, true}}}},
        {"a mirror in x reverses the contour",
         {compositeGlyph({scaled(kQuad, -1, 0, 0, 1)})},
         {{{-11, 0, true}, {-11, 9, true}, {-1, 9, false}, {0, 0, true}}}},
        {"a mirror by swapping the axes reverses the contour",
         {compositeGlyph({scaled(kQuad, 0, 1, 1, 0)})},
         {{{0, 11, true}, {9, 11, true}, {9, 1, false}, {0, 0, true}}}},
        {"two nested mirrors cancel",
         {compositeGlyph({scaled(kQuad, -1, 0, 0, 1)}), compositeGlyph({scaled(kFirstComposite, -1, 0, 0, 1)})},
         {kQuadPoints}},
        {"nested scales are rounded once, after the last",
         {compositeGlyph({scaled(kQuad, 0.5, 0, 0, 0.5)}), compositeGlyph({scaled(kFirstComposite, 1.5, 0, 0, 1.5)})},
         {{{0, 0, true}, {1, 7, false}, {8, 7, true}, {8, 0, true}}}},
        {"point-matched placement, before and after a transform",
         {compositeGlyph({offset(kRing, 0, 0), matched(kQuad, 2, 0), matchedAndScaled})},
         {{{0, 0, true}, {0, 4, true}, {4, 4, true}, {4, 0, true}},
          {{1, 1, true}, {3, 1, true}, {3, 3, true}, {1, 3, true}},
          quadPlus(4, 4),
          {{10, 13, true}, {10, 18, false}, {15, 18, true}, {15, 13, true}}}},
        {"an empty component adds nothing", {compositeGlyph({offset(kEmpty, 5, 5), offset(kQuad, 0, 0)})}, {kQuadPoints}},
        {"instructions after the last component are skipped", {withInstructions}, {kQuadPoints}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GlyphDef> composites = c.composites;
        composites.back().xMin = -7, composites.back().yMin = -8, composites.back().xMax = 9, composites.back().yMax = 10;
        TTFont font = loadMs(compositeFont(composites).build());
        ASSERT_EQ(font.status, ERR_NONE);
        expectLazyMatchesEager(compositeFont(composites).build());
        const auto g = static_cast<uint16_t>(kFirstComposite + composites.size() - 1);
        EXPECT_EQ(contoursOf(font, g), c.contours);
        EXPECT_EQ(font.glyphs[g].contours.size(), c.contours.size());
        EXPECT_EQ(font.GlyphXMin(g), -7);
        EXPECT_EQ(font.GlyphYMin(g), -8);
        EXPECT_EQ(font.GlyphXMax(g), 9);
        EXPECT_EQ(font.GlyphYMax(g), 10);
        EXPECT_EQ(font.glyphs[g].advanceWidth, 600 + g);
        EXPECT_EQ(font.glyphs[g].rightSideBearing, 600 + g - 0 - 9 - 7);
        EXPECT_EQ(contoursOf(font, kQuad), std::vector<Points>{kQuadPoints});  // components are left as they are
    }
}

// A chain of 17 composites, each the one below it moved 1 to the right, listed top first so that
// every composite comes before its component: the lower 16 resolve, the top one does not.
TEST(CompositeGlyphs, SixteenNestedLevelsResolveAndSeventeenDoNot) {
    constexpr int kLevels = 17;
    std::vector<GlyphDef> chain;
    for (int i = 0; i < kLevels; ++i) {
        const bool bottom = i == kLevels - 1;
        chain.push_back(compositeGlyph({offset(bottom ? kQuad : static_cast<uint16_t>(kFirstComposite + i + 1), 1, 0)}));
    }
    TTFont font = loadMs(compositeFont(chain).build());
    ASSERT_EQ(font.status, ERR_NONE);
    expectLazyMatchesEager(compositeFont(chain).build());
    for (int height = 1; height <= kLevels; ++height) {
        SCOPED_TRACE(testing::Message() << "nesting height " << height);
        const auto g = static_cast<uint16_t>(kFirstComposite + kLevels - height);
        if (height <= 16) {
            Points moved = kQuadPoints;
            for (auto& [x, y, on] : moved) x += height;
            EXPECT_EQ(contoursOf(font, g), std::vector<Points>{moved});
        } else {
            EXPECT_EQ(font.NumContours(g), 0);
            EXPECT_TRUE(font.glyphs[g].contours.empty());
        }
    }
}

// Each case adds composites from glyph 4 on; the listed glyphs keep only their header and
// metrics, the simple glyphs load as ever, and nothing is read outside the data.
TEST(CompositeGlyphs, DamagedCompositesHaveNoOutline) {
    const auto truncated = [](const Bytes& records) {
        ByteWriter d;
        d.s16(-1).s16(1).s16(2).s16(3).s16(4).raw(records);
        GlyphDef g;
        g.raw = d.bytes;
        return g;
    };
    const uint16_t g4 = kFirstComposite, g5 = kFirstComposite + 1, g6 = kFirstComposite + 2;
    struct Case {
        const char* what;
        std::vector<GlyphDef> composites;
        std::vector<uint16_t> withoutOutline;
    } cases[] = {
        {"a component index past the glyphs", {compositeGlyph({offset(kQuad, 0, 0), offset(50, 0, 0)})}, {g4}},
        {"a composite that is its own component", {compositeGlyph({offset(g4, 0, 0)})}, {g4}},
        {"two composites that use each other",
         {compositeGlyph({offset(g5, 0, 0)}), compositeGlyph({offset(kQuad, 0, 0), offset(g4, 0, 0)})},
         {g4, g5}},
        {"a composite whose component leads into a cycle",
         {compositeGlyph({offset(kQuad, 0, 0), offset(g5, 0, 0)}), compositeGlyph({offset(g6, 0, 0)}),
          compositeGlyph({offset(g5, 0, 0)})},
         {g4, g5, g6}},
        {"a composite that uses a damaged composite",
         {compositeGlyph({offset(kQuad, 0, 0), offset(g5, 0, 0)}), truncated(ByteWriter().u16(0x0002).bytes)},
         {g4, g5}},
        {"records cut after the flags", {truncated(ByteWriter().u16(0x0002).bytes)}, {g4}},
        {"word offsets cut", {truncated(ByteWriter().u16(0x0003).u16(kQuad).s16(5).bytes)}, {g4}},
        {"a scale cut", {truncated(ByteWriter().u16(0x000A).u16(kQuad).u8(0).u8(0).bytes)}, {g4}},
        {"x and y scales cut", {truncated(ByteWriter().u16(0x0042).u16(kQuad).u8(0).u8(0).s16(0x4000).bytes)}, {g4}},
        {"a two-by-two transform cut",
         {truncated(ByteWriter().u16(0x0082).u16(kQuad).u8(0).u8(0).s16(0x4000).s16(0).s16(0).bytes)},
         {g4}},
        {"more components promised than present", {truncated(ByteWriter().u16(0x0022).u16(kQuad).u8(0).u8(0).bytes)}, {g4}},
        {"a parent point past the points placed", {compositeGlyph({offset(kQuad, 0, 0), matched(kQuad, 4, 0)})}, {g4}},
        {"a component point past its points", {compositeGlyph({offset(kQuad, 0, 0), matched(kQuad, 0, 4)})}, {g4}},
        {"a matched point with nothing placed before", {compositeGlyph({matched(kQuad, 0, 0)})}, {g4}},
        {"a coordinate past 16 bits", {compositeGlyph({offset(kQuad, 32760, 0)})}, {g4}},
        {"a coordinate past 16 bits through a scale", {compositeGlyph({offset(kQuad, 32000, 0)}),
                                                       compositeGlyph({scaled(g4, 1.5, 0, 0, 1)})},
         {g5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontDef desc = compositeFont(c.composites);
        for (GlyphDef& g : desc.glyphs)
            if (g.composite) g.xMin = 1, g.yMin = 2, g.xMax = 3, g.yMax = 4;
        TTFont font = loadMs(desc.build());
        ASSERT_EQ(font.status, ERR_NONE);
        expectLazyMatchesEager(desc.build());
        for (uint16_t g : c.withoutOutline) {
            EXPECT_EQ(font.NumContours(g), 0) << "glyph " << g;
            EXPECT_TRUE(font.glyphs[g].contours.empty()) << "glyph " << g;
            EXPECT_EQ(font.GlyphXMin(g), 1);
            EXPECT_EQ(font.GlyphYMax(g), 4);
            EXPECT_EQ(font.glyphs[g].advanceWidth, 600 + g);
        }
        EXPECT_EQ(contoursOf(font, kQuad), std::vector<Points>{kQuadPoints});
        EXPECT_EQ(font.NumContours(kRing), 2);
    }
}

// A simple glyph of 65535 points (the most a glyph can number): one composite may hold it once,
// not twice; and all composites of a font together hold at most 2^24 points, so the 257th
// copy of it is left without outline.
TEST(CompositeGlyphs, PointBudgetsOfAGlyphAndOfTheFont) {
    GlyphDef big;
    big.contours = {Contour(65535, Pt{7, 8})};
    std::vector<GlyphDef> composites = {compositeGlyph({offset(kFirstComposite, 0, 0), offset(kQuad, 0, 0)})};
    for (int i = 0; i < 257; ++i) composites.push_back(compositeGlyph({offset(kFirstComposite, 1, 1)}));
    // Putting the big glyph in front moves the composites up by one. The components written above
    // already count on this, as they refer to glyph 4; the composite with the extra quadrilateral
    // becomes glyph 5 and the copies start at glyph 6.
    composites.insert(composites.begin(), big);  // glyph 4 is the big glyph
    TTFont font = loadMs(compositeFont(composites).build());
    ASSERT_EQ(font.status, ERR_NONE);
    ASSERT_EQ(font.NumPoints(kFirstComposite, 0), 65535);
    EXPECT_EQ(font.NumContours(kFirstComposite + 1), 0);  // 65535 + 4 points
    // 256 copies hold 256 * 65535 = 16776960 points, which leaves 256 of the 16777216 allowed, too
    // few for another copy. The refused glyph 5 must not have used up any of the budget, or the
    // last of these would not fit.
    for (uint16_t g = kFirstComposite + 2; g < kFirstComposite + 2 + 256; ++g) {
        ASSERT_EQ(font.NumPoints(g, 0), 65535) << "glyph " << g;
    }
    // The copies are shifted by (1, 1), so 7 becomes 8; checking the last point shows that the
    // transform reached the end of the contour.
    EXPECT_EQ(font.PointX(kFirstComposite + 2, 0, 65534), 8);
    EXPECT_EQ(font.NumContours(kFirstComposite + 2 + 256), 0);
}

// The font-wide budget refuses the composites that the whole-font pass meets after it is spent,
// whichever glyph is asked for first: here the last composite, before any other.
TEST(CompositeGlyphs, TheFontBudgetDoesNotDependOnTheOrderOfLookups) {
    GlyphDef big;
    big.contours = {Contour(65535, Pt{7, 8})};
    std::vector<GlyphDef> composites = {big};
    for (int i = 0; i < 257; ++i) composites.push_back(compositeGlyph({offset(kFirstComposite, 1, 1)}));
    const Bytes bytes = compositeFont(composites).build();
    TTFont font = loadMs(bytes);
    ASSERT_EQ(font.status, ERR_NONE);
    EXPECT_EQ(font.NumContours(kFirstComposite + 257), 0);
    EXPECT_EQ(font.NumPoints(kFirstComposite + 256, 0), 65535);
    EXPECT_EQ(font.NumPoints(kFirstComposite + 1, 0), 65535);
    // Every other record too is what the whole-font pass gives it, the simple glyphs that no
    // composite uses decoded after the pass.
    TTFont again = loadMs(bytes);
    EXPECT_EQ(again.NumContours(kFirstComposite + 257), 0);
    const std::vector<GLYPH> eager = again.glyphs.decodeEveryGlyph();
    ASSERT_EQ(eager.size(), again.glyphs.size());
    for (size_t g = eager.size(); g-- > 0;) expectSameRecord(again.glyphs[g], eager[g], g);
}

// ---- Kerning -----------------------------------------------------------------------------------

TEST(Kerning, PairsAreLookedUpInOrder) {
    // The pairs are sorted by left glyph and then by right glyph. Two share the left glyph 10 and
    // two the right glyph 20, so a lookup that compared only one side would return a wrong value.
    FontDef desc = sampleFont();
    desc.kernPairs = {{10, 20, -50}, {10, 25, -30}, {12, 20, 15}};
    TTFont font = loadMs(desc.build());
    ASSERT_EQ(font.status, ERR_NONE);
    ASSERT_EQ(font.kernPairs.size(), 3u);
    EXPECT_EQ(font.kernPairs[1].left, 10);
    EXPECT_EQ(font.kernPairs[1].right, 25);
    EXPECT_EQ(font.kernPairs[1].value, -30);
    // Besides the stored pairs, the lookups try positions before the first, after the last and
    // between two of them, such as (10, 21) between (10, 20) and (10, 25), as well as pairs with
    // left and right swapped. An unlisted pair has the value 0.
    const std::tuple<uint16_t, uint16_t, int16_t> cases[] = {
        {10, 20, -50}, {10, 25, -30}, {12, 20, 15}, {25, 10, 0}, {20, 12, 0},
        {13, 0, 0},    {0, 0, 0},     {65535, 65535, 0}, {10, 21, 0},
    };
    for (const auto& [left, right, value] : cases)
        EXPECT_EQ(font.Kerning(left, right), value) << left << "," << right;
}

TEST(Kerning, OnlyAPlainFirstSubtableIsUsed) {
    const std::vector<KernPair> pairs = {{1, 2, 15}, {2, 2, -40}};
    // A subtable is given as format, coverage bits, pairs and an optional count that replaces the
    // true one. The first subtable decides: if it is of another format or has the minimum bit 0x02
    // set, no pairs are kept, even when a usable subtable follows. The cross-stream bit 0x04 and a
    // cleared horizontal bit do not exclude it. A false count of 40 is limited to the two pairs
    // stored, and a count of 1 drops the second.
    struct Case {
        const char* what;
        std::vector<KernSubtable> subtables;
        size_t kept;
    } cases[] = {
        {"format 0", {{0, 1, pairs, {}}}, 2},
        {"format 2 first, format 0 second", {{2, 1, {}, {}}, {0, 1, pairs, {}}}, 0},
        {"minimum values", {{0, 0x03, pairs, {}}}, 0},
        {"cross-stream", {{0, 0x05, pairs, {}}}, 2},
        {"vertical", {{0, 0x00, pairs, {}}}, 2},
        {"a count past the table", {{0, 1, pairs, uint16_t{40}}}, 2},
        {"a count below the pairs", {{0, 1, pairs, uint16_t{1}}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontBuilder b = sampleFont().builder();
        b.set("kern", kernTable(c.subtables));
        TTFont font = loadMs(b.build());
        EXPECT_EQ(font.status, ERR_NONE);
        EXPECT_EQ(font.kernPairs.size(), c.kept);
        // (1, 2) is the first pair, so it is still found when the count keeps only one.
        EXPECT_EQ(font.Kerning(1, 2), c.kept ? 15 : 0);
    }
}

// Kerning is optional, so damage that would fail the load in a required table merely leaves the
// font without pairs here.
TEST(Kerning, DamagedTablesLeaveNoPairs) {
    struct Case {
        const char* what;
        std::function<void(FontBuilder&)> damage;
    } cases[] = {
        {"too short for its header", [](FontBuilder& b) { b.data("kern").resize(10); }},
        {"pointing outside the file", [](FontBuilder& b) { b.find("kern")->offset = 0x40000000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontBuilder b = sampleFont().builder();
        c.damage(b);
        TTFont font = loadMs(b.build());
        EXPECT_EQ(font.status, ERR_NONE);
        EXPECT_TRUE(font.kernPairs.empty());
        EXPECT_EQ(font.Kerning(1, 2), 0);
    }
}

// ---- Any damage --------------------------------------------------------------------------------

namespace {

// What every font must satisfy whatever its bytes held: a loaded font has one record per glyph,
// each with as many contours as it says and at least one point in each.
void expectConsistent(TTFont& font) {
    // A failed load may stop at any stage, so its lists promise nothing and there is nothing to
    // compare.
    if (font.status != ERR_NONE) return;
    ASSERT_EQ(font.glyphs.size(), font.numGlyphs);
    // One location more than there are glyphs, because the last glyph needs an end as well.
    ASSERT_EQ(font.glyphLocations.size(), size_t{font.numGlyphs} + 1);
    for (const GLYPH& g : font.glyphs) {
        ASSERT_GE(g.numberOfContours, 0);
        ASSERT_EQ(g.contours.size(), static_cast<size_t>(g.numberOfContours));
        for (const CONTOUR& c : g.contours) ASSERT_FALSE(c.points.empty());
    }
    // The results are ignored: what counts is that the lookups run over a damaged map and damaged
    // pairs. The step of 97 takes 676 codes spread over the whole range, which keeps this
    // affordable for each damaged image, and the counter is wider than 16 bits because it has to
    // reach 0x10000 to stop.
    for (uint32_t code = 0; code < 0x10000; code += 97) font.Glyph(static_cast<uint16_t>(code));
    font.Kerning(1, 2);
}

}  // namespace

// Every byte of the sample font, and of a font of nested, transformed, mirrored and
// point-matched composites, overwritten in turn, and each file cut at every length: the reader
// never reads outside the image (the sanitizer build checks) and never fails inconsistently.
TEST(AnyDamage, EveryByteAndEveryLength) {
    const Bytes composites =
        compositeFont({compositeGlyph({offset(kQuad, 3, -4), scaled(kRing, -1, 0, 0, 0.5, 300, -200)}),
                       compositeGlyph({scaled(kFirstComposite, 0, 1, -1, 0), matched(kQuad, 5, 2)})})
            .build();
    // Makes sure that the undamaged font resolves before it is damaged; otherwise the sweep would
    // run over composites that had already been dropped. Glyph 4 has one contour from the
    // quadrilateral and two from the ring, and glyph 5 adds another quadrilateral, which makes
    // four.
    ASSERT_EQ(loadMs(composites).NumContours(kFirstComposite + 1), 4);
    for (const Bytes& font : {sampleFont().build(), composites}) {
        for (size_t i = 0; i < font.size(); ++i) {
            // Zero, all bits set, and the two values on either side of the sign change of a byte,
            // so that counts and offsets turn small, huge and negative.
            for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
                // A fresh copy for each value, so that exactly one byte differs from the sound
                // font.
                Bytes damaged = font;
                damaged[i] = value;
                TTFont loaded = loadMs(damaged);
                SCOPED_TRACE(testing::Message() << "byte " << i << " = " << int{value});
                expectConsistent(loaded);
            }
            // The same index serves as a length: the image is cut to its first i bytes, from empty
            // to one byte short of whole.
            TTFont cut = loadMs(Bytes(font.begin(), font.begin() + static_cast<long>(i)));
            SCOPED_TRACE(testing::Message() << "cut at " << i);
            expectConsistent(cut);
        }
    }
}

namespace {

// Two fonts read from different images hold the same: status, font-wide members, locations,
// kerning, character lookups and every glyph record.
void expectSameFont(TTFont& got, TTFont& want) {
    ASSERT_EQ(got.status, want.status);
    if (want.status != ERR_NONE) return;
    EXPECT_EQ(std::make_tuple(got.numGlyphs, got.unitsPerEm, got.indexToLocFormat, got.numberOfHMetrics),
              std::make_tuple(want.numGlyphs, want.unitsPerEm, want.indexToLocFormat, want.numberOfHMetrics));
    EXPECT_EQ(std::make_tuple(got.xMin, got.yMin, got.xMax, got.yMax, got.ascender, got.descender, got.lineGap),
              std::make_tuple(want.xMin, want.yMin, want.xMax, want.yMax, want.ascender, want.descender,
                              want.lineGap));
    EXPECT_EQ(std::make_tuple(got.familyName, got.subfamilyName, got.fullName, got.uniqueName, got.versionString,
                              got.legalNotice),
              std::make_tuple(want.familyName, want.subfamilyName, want.fullName, want.uniqueName,
                              want.versionString, want.legalNotice));
    EXPECT_EQ(got.glyphLocations, want.glyphLocations);
    ASSERT_EQ(got.kernPairs.size(), want.kernPairs.size());
    for (size_t k = 0; k < got.kernPairs.size(); ++k)
        EXPECT_EQ(std::make_tuple(got.kernPairs[k].left, got.kernPairs[k].right, got.kernPairs[k].value),
                  std::make_tuple(want.kernPairs[k].left, want.kernPairs[k].right, want.kernPairs[k].value));
    for (uint32_t code = 0; code < 0x10000; code += 61)
        EXPECT_EQ(got.getGlyphIndex(static_cast<uint16_t>(code)), want.getGlyphIndex(static_cast<uint16_t>(code)));
    ASSERT_EQ(got.glyphs.size(), want.glyphs.size());
    for (size_t g = 0; g < got.glyphs.size(); ++g) {
        expectSameRecord(got.glyphs[g], want.glyphs[g], g);
        if (testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace

// A file cut short reads as if the bytes it lacks were stored as 0xFF: the directory entries,
// name records, locations and glyph data past its end give what those bytes give when stored.
// Each font is cut at every length from the table count on, once with each of those tables
// last in the file (so that the cut falls in it while the tables before it load).
TEST(AnyDamage, ACutFileReadsAsItsBytesStoredAs0xFF) {
    FontDef named = sampleFont();
    named.names = {msName(1, u"Family"), msName(4, u"Full Name"), msName(5, u"Version 1")};
    const FontDef composites =
        compositeFont({compositeGlyph({offset(kQuad, 3, -4), scaled(kRing, -1, 0, 0, 0.5, 300, -200)})});
    for (const FontDef& desc : {named, composites}) {
        for (const char* last : {"name", "loca", "glyf"}) {
            SCOPED_TRACE(last);
            FontBuilder b = desc.builder();
            const auto at = std::find_if(b.tables.begin(), b.tables.end(), [&](const TableEntry& e) { return e.tag == last; });
            ASSERT_NE(at, b.tables.end());
            std::rotate(at, at + 1, b.tables.end());
            const Bytes font = b.build();
            ASSERT_EQ(loadMs(font).status, ERR_NONE);
            for (size_t cutAt = 6; cutAt < font.size(); ++cutAt) {
                SCOPED_TRACE(testing::Message() << "cut at " << cutAt);
                const Bytes cut(font.begin(), font.begin() + static_cast<long>(cutAt));
                Bytes padded = cut;
                padded.resize(font.size(), 0xFF);
                TTFont fromCut = loadMs(cut);
                TTFont fromPadded = loadMs(padded);
                expectSameFont(fromCut, fromPadded);
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// ---- Glyphs decoded when first asked for ------------------------------------------------------

// Opening a font decodes no glyph, whatever its size; a lookup decodes the glyph asked for (and,
// for a composite, its components) and nothing else.
TEST(LazyGlyphLookup, OpeningDecodesNoGlyph) {
    const std::string dejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(dejaVu)) GTEST_SKIP() << dejaVu << " is not installed";
    TTFont font(dejaVu, "", MS);
    ASSERT_EQ(font.status, ERR_NONE);
    EXPECT_EQ(font.glyphs.decodedCount(), 0u);
    EXPECT_EQ(font.glyphs.size(), font.numGlyphs);
    const uint16_t a = font.getGlyphIndex('A');
    EXPECT_GT(font.NumContours(a), 0);
    EXPECT_EQ(font.glyphs.decodedCount(), 1u);
    // A-grave is a composite of A and the grave accent: the three records are decoded.
    const uint16_t aGrave = font.getGlyphIndex(0xC0);
    EXPECT_EQ(font.NumContours(aGrave), font.NumContours(a) + 1);
    EXPECT_EQ(font.glyphs.decodedCount(), 3u);
    // Metrics and boxes come with the record.
    const uint16_t b = font.getGlyphIndex('B');
    EXPECT_GT(font.GlyphXMax(b), font.GlyphXMin(b));
    EXPECT_EQ(font.glyphs.decodedCount(), 4u);
    // A copy of the font decodes on its own.
    const TTFont copy = font;
    EXPECT_EQ(copy.NumContours(font.getGlyphIndex('C')), font.NumContours(font.getGlyphIndex('C')));
}

// A damaged font that claims 65535 glyphs and stores the locations of only its first few (its
// loca runs past the end of the file, which reads as 0xFF bytes): looking a few glyphs up
// allocates records near those glyphs alone, a record stays where it is while others are
// decoded, and every glyph gets the record that the whole-font pass gives it.
TEST(LazyGlyphLookup, AFontClaimingManyGlyphsCostsWhatIsLookedUp) {
    FontBuilder b = compositeFont({compositeGlyph({offset(kQuad, 3, -4), scaled(kRing, -1, 0, 0, 0.5, 300, -200)}),
                                   compositeGlyph({offset(kFirstComposite, 7, 7), offset(kQuad, 0, 0)})})
                        .builder();
    b.set("maxp", maxpTable(65535));
    const auto loca = std::find_if(b.tables.begin(), b.tables.end(), [](const TableEntry& e) { return e.tag == "loca"; });
    ASSERT_NE(loca, b.tables.end());
    std::rotate(loca, loca + 1, b.tables.end());
    b.tables.back().length = 65536 * 2;
    const Bytes bytes = b.build();
    TTFont font = loadMs(bytes);
    ASSERT_EQ(font.status, ERR_NONE);
    ASSERT_EQ(font.glyphs.size(), 65535u);
    const GLYPH* quad = &font.glyphs[kQuad];
    EXPECT_EQ(font.NumContours(kFirstComposite + 1), 4);
    EXPECT_EQ(font.NumContours(65534), 0);
    EXPECT_EQ(font.glyphs[65534].advanceWidth, 600 + kFirstComposite + 1);  // the last full metric
    EXPECT_EQ(&font.glyphs[kQuad], quad);
    EXPECT_EQ(font.glyphs.decodedCount(), 5u);
    const size_t pages = static_cast<size_t>(
        std::count_if(font.glyphs.pages.begin(), font.glyphs.pages.end(), [](const auto& page) { return page != nullptr; }));
    EXPECT_EQ(pages, 2u);
    expectLazyMatchesEager(bytes);
}

// Every glyph of real fonts, looked up one at a time, against the whole-font pass: from the
// mapped file, and from an image whose glyph data is damaged at seeded random places.
struct LazyFontCase {
    const char* name;
    const char* path;
    bool damaged;
};

void PrintTo(const LazyFontCase& c, std::ostream* out) { *out << c.name; }

class LazyGlyphs : public testing::TestWithParam<LazyFontCase> {};

TEST_P(LazyGlyphs, EveryGlyphAsTheWholeFontPassGivesIt) {
    const LazyFontCase& c = GetParam();
    if (!std::filesystem::exists(c.path)) GTEST_SKIP() << c.path << " is not installed";
    if (!c.damaged) {
        TTFont font(c.path, "", MS);
        ASSERT_EQ(font.status, ERR_NONE);
        expectLazyMatchesEager(font);
        return;
    }
    std::ifstream in(c.path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t glyf = tableOffset(bytes, "glyf");
    const size_t loca = tableOffset(bytes, "loca");
    ASSERT_LT(glyf, bytes.size());
    std::mt19937 random(17);
    // Bytes of glyph descriptions (flags, counts, component records) and a few locations.
    for (int i = 0; i < 3000; ++i) bytes[glyf + random() % std::min<size_t>(bytes.size() - glyf, 400000)] = uint8_t(random());
    for (int i = 0; i < 40; ++i) bytes[loca + random() % 8000] = uint8_t(random());
    expectLazyMatchesEager(bytes);
    // The damage reached outlines: some glyphs differ from the intact font's.
    TTFont intact(c.path, "", MS);
    TTFont damaged = loadMs(bytes);
    size_t changed = 0;
    for (uint16_t g = 0; g < intact.numGlyphs && g < damaged.numGlyphs; ++g)
        if (intact.NumContours(g) != damaged.NumContours(g)) ++changed;
    EXPECT_GT(changed, 20u);
}

INSTANTIATE_TEST_SUITE_P(
    RealFonts, LazyGlyphs,
    testing::Values(LazyFontCase{"DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false},
                    LazyFontCase{"FreeSerif", "/usr/share/fonts/truetype/freefont/FreeSerif.ttf", false},
                    LazyFontCase{"DejaVuSansDamaged", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", true}),
    [](const testing::TestParamInfo<LazyFontCase>& param) { return std::string(param.param.name); });

// ---- DejaVu Sans against fontTools -------------------------------------------------------------

namespace {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Runs a command and returns what it printed; the exit status must be 0.
std::string runCommand(const std::string& command) {
    // The deleter closes the pipe if anything below throws, for instance while the string grows.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return "";
    std::string out;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
    // Ownership is released first because the exit status is needed here; left with the pointer,
    // the pipe would be closed a second time on return.
    const int rc = pclose(pipe.release());
    // Output printed before a failure is thrown away, so the caller need only test for an empty
    // string.
    return rc == 0 ? out : "";
}

}  // namespace

TEST(RealFont, DejaVuSansAgreesWithFontTools) {
    if (!std::filesystem::exists(kDejaVuSans)) GTEST_SKIP() << kDejaVuSans << " is not installed";
    // The script is passed to the shell between double quotes, so it may contain only single
    // quotes and nothing that the shell expands there, such as a dollar sign. The language 0x409
    // is 1033, the one that the MS map code selects.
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
    // A missing font skips the test, but a missing or failing fontTools fails it. This also stops
    // the test when the script cannot find one of its glyph numbers, before the loop below indexes
    // the glyph list with them.
    ASSERT_FALSE(expected.empty()) << "fontTools (Debian python3-fonttools) did not decode " << kDejaVuSans;

    TTFont font(kDejaVuSans, "", MS);
    ASSERT_EQ(font.status, ERR_NONE);
    // Rebuilds the script's output as text: same order of lines, single spaces and a newline after
    // each, as Python's print writes them. A value added on one side has to be added at the same
    // place on the other.
    std::ostringstream got;
    got << "unitsPerEm " << font.unitsPerEm << "\n";
    got << "box " << font.xMin << " " << font.yMin << " " << font.xMax << " " << font.yMax << "\n";
    got << "numGlyphs " << font.numGlyphs << "\n";
    got << "fullName " << font.fullName.value_or("(null)") << "\n";
    for (int g : {0, 1, 3, 36, 1000, 6252})
        got << "advance " << g << " " << font.glyphs[g].advanceWidth << " " << font.glyphs[g].leftSideBearing << "\n";
    EXPECT_EQ(got.str(), expected);
}

// ---- Collections, other kinds of file, fonts without outlines ----------------------------------

namespace {

TTFont loadFace(const Bytes& bytes, uint32_t index) {
    FontFace face;
    face.index = index;
    return TTFont(bytes, 3, 1, 1033, face);
}

FontDef namedSample(const std::u16string& fullName, uint16_t advance) {
    FontDef f = sampleFont();
    f.names = {msName(4, fullName)};
    for (Metric& m : f.metrics) m.advanceWidth = advance;
    return f;
}

}  // namespace

TEST(FontCollection, EachFaceIsReadAtItsOwnOffset) {
    const Bytes ttc = collection({namedSample(u"First", 500).build(), namedSample(u"Second", 600).build()});
    struct Case {
        uint32_t index;
        const char* fullName;
        uint16_t advance;
    };
    TTFont alone = loadMs(sampleFont().build());
    const uint16_t a = alone.getGlyphIndex('A');
    ASSERT_GT(alone.NumContours(a), 0);
    for (const Case& c : {Case{0, "First", 500}, Case{1, "Second", 600}}) {
        SCOPED_TRACE(c.index);
        TTFont font = loadFace(ttc, c.index);
        ASSERT_EQ(font.status, ERR_NONE);
        EXPECT_EQ(font.numFaces, 2u);
        EXPECT_EQ(font.fullName, c.fullName);
        EXPECT_EQ(font.glyphs[2].advanceWidth, c.advance);
        ASSERT_EQ(font.getGlyphIndex('A'), a);
        EXPECT_EQ(font.NumContours(a), alone.NumContours(a));
        EXPECT_EQ(font.PointX(a, 0, 1), alone.PointX(a, 0, 1));
    }
}

TEST(FontCollection, AFacePastTheLastIsNamedWithTheCount) {
    struct Case {
        Bytes file;
        uint32_t index;
        uint32_t faces;
    };
    const Bytes single = sampleFont().build();
    for (const Case& c : {Case{collection({single, single}), 2, 2}, Case{single, 1, 1}, Case{collection({}), 0, 0}}) {
        SCOPED_TRACE(c.index);
        TTFont font = loadFace(c.file, c.index);
        EXPECT_EQ(font.status, ERR_NO_SUCH_FACE);
        EXPECT_EQ(font.numFaces, c.faces);
    }
}

TEST(FontFile, FilesThatAreNoTrueTypeFontSayWhatTheyAre) {
    struct Case {
        std::string start;
        const char* kind;
    };
    for (const Case& c : {Case{"%!PS-AdobeFont-1.0: NimbusSans", "a PostScript Type 1 font (PFA)"},
                          Case{"\x80\x01\x10\x00\x00\x00%!PS", "a PostScript Type 1 font (PFB)"},
                          Case{"wOFF\x00\x01\x00\x00", "a WOFF web font"},
                          Case{"wOF2\x00\x01\x00\x00", "a WOFF2 web font"},
                          Case{"STARTFONT 2.1\n", "a BDF bitmap font"}}) {
        SCOPED_TRACE(c.kind);
        Bytes file(c.start.begin(), c.start.end());
        file.resize(64, 0);
        TTFont font = loadMs(file);
        EXPECT_EQ(font.status, ERR_NOT_SFNT);
        EXPECT_EQ(font.statusText, c.kind);
    }
}

TEST(FontFile, AFontWithBitmapsOnlyHasNoOutlines) {
    FontBuilder bitmaps = sampleFont().builder();
    bitmaps.omit("glyf").omit("loca").add("CBDT", Bytes(8, 0)).add("CBLC", Bytes(8, 0));
    FontBuilder nothing = sampleFont().builder();
    nothing.omit("glyf").omit("loca");
    for (const FontBuilder& b : {bitmaps, nothing}) {
        TTFont font = loadMs(b.build());
        EXPECT_EQ(font.status, ERR_NO_OUTLINES);
        EXPECT_FALSE(font.statusText.empty());
    }
}

// ---- The installed fonts -------------------------------------------------------------------------

namespace {

// The font folders of the installed font packages (one test each, so that they run in parallel).
std::vector<std::string> installedFontFolders() {
    std::vector<std::string> folders;
    std::error_code ec;
    for (const char* kind : {"truetype", "opentype", "type1"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::string("/usr/share/fonts/") + kind, ec))
            if (entry.is_directory(ec)) folders.push_back(entry.path().string());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

bool isFontFileName(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    for (const char* known : {".ttf", ".otf", ".ttc", ".otc", ".pfb", ".pfa", ".t1"})
        if (extension == known) return true;
    return false;
}

}  // namespace

class InstalledFonts : public testing::TestWithParam<std::string> {};

// Every font file either opens or says clearly why it cannot be drawn; no other status (a table
// missing, a damaged font) may come from a font that the packages install.
TEST_P(InstalledFonts, EachFileOpensOrSaysWhyNot) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(GetParam(), ec))
        if (entry.is_regular_file(ec) && isFontFileName(entry.path())) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        TTFont font(file, "", 3, 1, 1033);
        EXPECT_TRUE(font.status == ERR_NONE || font.status == ERR_NO_OUTLINES || font.status == ERR_NOT_SFNT)
            << file << ": status " << font.status;
        if (font.status == ERR_NONE) {
            EXPECT_GT(font.numGlyphs, 0) << file;
        } else {
            EXPECT_FALSE(font.statusText.empty()) << file;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FontPackages, InstalledFonts, testing::ValuesIn(installedFontFolders()),
                         [](const testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param.substr(std::string("/usr/share/fonts/").size());
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
