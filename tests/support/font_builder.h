// Assembles TrueType font files for the tests from readable descriptions: tables by tag, with
// helpers that encode head, maxp, name, loca+glyf, cmap, hhea, hmtx and kern from plain values.
// The assembled directory can then be damaged on purpose (a table omitted, an offset or length
// changed, the file cut short) to show how the reader copes.
#ifndef AMBREL_TESTS_FONT_BUILDER_H
#define AMBREL_TESTS_FONT_BUILDER_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace fontbuild {

using Bytes = std::vector<uint8_t>;

// Appends big-endian fields to a byte vector.
class ByteWriter {
public:
    Bytes bytes;

    ByteWriter& u8(uint8_t v);
    ByteWriter& u16(uint16_t v);
    ByteWriter& s16(int16_t v);
    ByteWriter& u32(uint32_t v);
    ByteWriter& raw(const Bytes& b);
    ByteWriter& tag(const std::string& fourChars);
    size_t size() const { return bytes.size(); }
};

// Overwrites a big-endian 16-bit field at a byte offset (for damaging a table after encoding it).
void patchU16(Bytes& b, size_t offset, uint16_t v);
void patchU32(Bytes& b, size_t offset, uint32_t v);

// ---- head, maxp, hhea ----------------------------------------------------------------------

struct HeadFields {
    uint16_t unitsPerEm = 1000;
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int16_t indexToLocFormat = 0;
};
Bytes headTable(const HeadFields& h);      // 54 bytes
Bytes maxpTable(uint16_t numGlyphs);     // version 0.5, 6 bytes

struct HheaFields {
    int16_t ascender = 800, descender = -200, lineGap = 0;
    uint16_t numberOfHMetrics = 0;
};
Bytes hheaTable(const HheaFields& h);      // 36 bytes

// ---- name ----------------------------------------------------------------------------------

struct NameRecord {
    uint16_t platformID = 3, encodingID = 1, languageID = 1033, nameID = 0;
    Bytes string;  // stored bytes, exactly as they go into the string storage
};
// A Microsoft (3, 1, language) record holding `text` as big-endian 16-bit characters.
NameRecord msName(uint16_t nameID, const std::u16string& text, uint16_t languageID = 1033);
// A Macintosh (1, 0, 0) record holding the bytes of `text` unchanged.
NameRecord macName(uint16_t nameID, const std::string& text);
Bytes nameTable(const std::vector<NameRecord>& records);

// ---- glyf and loca -------------------------------------------------------------------------

struct Pt {
    int16_t x = 0, y = 0;
    bool onCurve = true;
};
using Contour = std::vector<Pt>;

// One component of a composite glyph. The offset or the point numbers take bytes when they fit
// and words otherwise; the transform takes the shortest form that holds it (none for the
// identity, one scale, an x and a y scale, or the full two-by-two matrix).
struct ComponentDef {
    uint16_t glyphIndex = 0;
    // The x and y offset; with `matchPoints`, the point number in the parent (the components
    // before this one) and the point number in this component that are to coincide.
    int32_t argument1 = 0, argument2 = 0;
    bool matchPoints = false;
    // (x, y) becomes (x·xx + y·yx, x·xy + y·yy); each entry is stored as an F2Dot14 number.
    double xx = 1, xy = 0, yx = 0, yy = 1;
    uint16_t extraFlags = 0;  // further flag bits, such as SCALED_COMPONENT_OFFSET (0x0800)
};

// One glyph's description. Empty `contours` and no `raw` bytes: an empty glyph (no data).
struct GlyphDef {
    std::vector<Contour> contours;
    // The header's bounding box; computed from the points when not given.
    std::optional<int16_t> xMin, yMin, xMax, yMax;
    // A composite glyph (its header says -1 contours) of `components`, or, when that list is
    // empty, of the one component `componentGlyph` at (0, 0).
    bool composite = false;
    uint16_t componentGlyph = 0;
    std::vector<ComponentDef> components;
    // Instructions after the last component (WE_HAVE_INSTRUCTIONS is set on it).
    std::optional<Bytes> compositeInstructions;
    // The description bytes as they stand, for glyphs that show damage; overrides everything.
    std::optional<Bytes> raw;
};
// Encodes a simple or composite glyph description (flags compacted with repeats, one-byte and
// unchanged coordinates wherever they fit).
Bytes glyphDescription(const GlyphDef& g);
// A composite glyph of the given components whose header box is (xMin, yMin, xMax, yMax).
GlyphDef compositeGlyph(std::vector<ComponentDef> components, int16_t xMin = 0, int16_t yMin = 0,
                        int16_t xMax = 0, int16_t yMax = 0);

struct GlyphTables {
    Bytes loca;
    Bytes glyf;
};
// Lays the glyphs out back to back (each padded to an even length) and writes their locations
// in short (indexToLocFormat 0) or long form.
GlyphTables glyphTables(const std::vector<GlyphDef>& glyphs, int16_t indexToLocFormat);

// ---- cmap ----------------------------------------------------------------------------------

Bytes cmapFormat0(const std::map<uint8_t, uint8_t>& codes);

struct Segment {
    uint16_t startCode = 0, endCode = 0;
    int16_t idDelta = 0;
    // Non-empty: the segment maps through the glyph index array (one entry per code).
    std::vector<uint16_t> glyphIds;
};
// Encodes the segments as given (the caller supplies the final 0xFFFF segment, or leaves it out).
Bytes cmapFormat4Segments(const std::vector<Segment>& segments);
// Encodes a code map: runs of consecutive codes with consecutive glyphs become delta segments,
// other runs use the glyph index array; the final 0xFFFF segment is added.
Bytes cmapFormat4(const std::map<uint16_t, uint16_t>& codes);

struct EncodingRecord {
    uint16_t platformID = 3, encodingID = 1;
    Bytes subtable;
    // Replaces the subtable's offset in the record (for pointing it elsewhere).
    std::optional<uint32_t> offset;
};
Bytes cmapTable(const std::vector<EncodingRecord>& records);

// ---- hmtx and kern -------------------------------------------------------------------------

struct Metric {
    uint16_t advanceWidth = 0;
    int16_t leftSideBearing = 0;
};
// `full` are the numberOfHMetrics full entries; `extraLeftSideBearings` follow them.
Bytes hmtxTable(const std::vector<Metric>& full, const std::vector<int16_t>& extraLeftSideBearings = {});

struct KernPair {
    uint16_t left = 0, right = 0;
    int16_t value = 0;
};
struct KernSubtable {
    uint8_t format = 0;
    uint8_t coverage = 1;  // horizontal
    std::vector<KernPair> pairs;
    std::optional<uint16_t> declaredPairs;  // replaces the pair count field
};
Bytes kernTable(const std::vector<KernSubtable>& subtables);

// ---- the font file -------------------------------------------------------------------------

struct TableEntry {
    std::string tag;
    Bytes data;
    // Directory values that replace the true ones (damage).
    std::optional<uint32_t> offset, length;
    // Bytes of zeros laid down before the table, so that tables do not lie back to back.
    size_t gapBefore = 0;
};

class FontBuilder {
public:
    std::vector<TableEntry> tables;  // directory order, also the order of the tables in the file
    // Stored in the offset table instead of the number of entries.
    std::optional<uint16_t> numTablesOverride;

    // Adds a table, or replaces the data of the first table with this tag.
    FontBuilder& set(const std::string& tag, Bytes data);
    // Appends another entry even if the tag is already listed.
    FontBuilder& add(const std::string& tag, Bytes data);
    FontBuilder& omit(const std::string& tag);
    TableEntry* find(const std::string& tag);
    Bytes& data(const std::string& tag);  // the table must exist

    Bytes build() const;
};

// A font collection ('ttcf' header, version 1.0) holding the given fonts in order, each one's
// table offsets moved to where its bytes now lie.
Bytes collection(const std::vector<Bytes>& faces);

// A small complete font described by plain values; `builder()` encodes it, and a test then
// changes what it is about.
struct FontDef {
    HeadFields head;
    std::vector<GlyphDef> glyphs;
    std::vector<Metric> metrics;             // numberOfHMetrics full entries (default: one per glyph)
    std::vector<int16_t> extraLeftSideBearings;
    std::optional<uint16_t> numberOfHMetrics;  // replaces the count derived from `metrics`
    std::vector<NameRecord> names;
    std::map<uint16_t, uint16_t> codes;      // character code -> glyph index, written as (3,1) format 4
    std::vector<KernPair> kernPairs;         // no kern table when empty
    HheaFields hhea;

    FontBuilder builder() const;
    Bytes build() const { return builder().build(); }
};

// A font of three glyphs: 0 (a box, the missing-character glyph), 1 (an empty space glyph) and
// 2 (a square with a square hole); 'A' maps to 2, ' ' to 1. Names in Microsoft and Macintosh form.
FontDef sampleFont();

void writeFile(const std::string& path, const Bytes& bytes);

}  // namespace fontbuild

#endif
