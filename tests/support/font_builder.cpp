/*
 * Assembles TrueType fonts in memory so that tests can describe a font with plain structs and bend
 * single fields of it. Each table function turns its input into the bytes of one table through
 * ByteWriter, which writes numbers high byte first as the format requires. FontDef::builder runs
 * these functions and hands the tables to a FontBuilder, where they can be replaced, added or
 * omitted until build lays out the directory and the bodies. Overrides for counts, offsets and
 * lengths change only the number written, while the bytes stay where the real sizes put them.
 */
#include "support/font_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace fontbuild {

ByteWriter& ByteWriter::u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::u16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    return *this;
}

ByteWriter& ByteWriter::s16(int16_t v) { return u16(static_cast<uint16_t>(v)); }

ByteWriter& ByteWriter::u32(uint32_t v) {
    u16(static_cast<uint16_t>(v >> 16));
    return u16(static_cast<uint16_t>(v & 0xFFFF));
}

ByteWriter& ByteWriter::raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
}

ByteWriter& ByteWriter::tag(const std::string& fourChars) {
    for (size_t i = 0; i < 4; ++i) bytes.push_back(i < fourChars.size() ? static_cast<uint8_t>(fourChars[i]) : ' ');
    return *this;
}

// Overwrites bytes in place and never changes the size; at() throws std::out_of_range when the
// field runs past the end.
void patchU16(Bytes& b, size_t offset, uint16_t v) {
    b.at(offset) = static_cast<uint8_t>(v >> 8);
    b.at(offset + 1) = static_cast<uint8_t>(v & 0xFF);
}

void patchU32(Bytes& b, size_t offset, uint32_t v) {
    patchU16(b, offset, static_cast<uint16_t>(v >> 16));
    patchU16(b, offset + 2, static_cast<uint16_t>(v & 0xFFFF));
}

Bytes headTable(const HeadFields& h) {
    ByteWriter w;
    w.u32(0x00010000).u32(0x00010000).u32(0).u32(0x5F0F3CF5);  // version, revision, adjustment, magic
    w.u16(0).u16(h.unitsPerEm);                                  // flags, unitsPerEm
    w.u32(0).u32(0).u32(0).u32(0);                               // created, modified
    w.s16(h.xMin).s16(h.yMin).s16(h.xMax).s16(h.yMax);
    // indexToLocFormat must be the value given to glyphTables, because a reader uses it to tell
    // two-byte loca entries from four-byte ones.
    w.u16(0).u16(8).s16(2).s16(h.indexToLocFormat).s16(0);      // macStyle, lowestRecPPEM, hint, loca, glyf format
    return w.bytes;
}

Bytes maxpTable(uint16_t numGlyphs) {
    ByteWriter w;
    w.u32(0x00005000).u16(numGlyphs);
    return w.bytes;
}

Bytes hheaTable(const HheaFields& h) {
    ByteWriter w;
    w.u32(0x00010000).s16(h.ascender).s16(h.descender).s16(h.lineGap);
    w.u16(0).s16(0).s16(0).s16(0);           // advanceWidthMax, minLSB, minRSB, xMaxExtent
    w.s16(1).s16(0).s16(0);                  // caret slope rise, run, offset
    w.s16(0).s16(0).s16(0).s16(0).s16(0);    // reserved, metricDataFormat
    w.u16(h.numberOfHMetrics);
    return w.bytes;
}

NameRecord msName(uint16_t nameID, const std::u16string& text, uint16_t languageID) {
    NameRecord r;
    r.platformID = 3;
    r.encodingID = 1;
    r.languageID = languageID;
    r.nameID = nameID;
    ByteWriter w;
    for (char16_t c : text) w.u16(static_cast<uint16_t>(c));
    r.string = w.bytes;
    return r;
}

NameRecord macName(uint16_t nameID, const std::string& text) {
    NameRecord r;
    r.platformID = 1;
    r.encodingID = 0;
    r.languageID = 0;
    r.nameID = nameID;
    r.string.assign(text.begin(), text.end());
    return r;
}

Bytes nameTable(const std::vector<NameRecord>& records) {
    ByteWriter w;
    const auto count = static_cast<uint16_t>(records.size());
    w.u16(0).u16(count).u16(static_cast<uint16_t>(6 + 12 * count));
    Bytes storage;
    for (const NameRecord& r : records) {
        w.u16(r.platformID).u16(r.encodingID).u16(r.languageID).u16(r.nameID);
        // The offset counts from the start of the string storage, not of the table. The storage
        // size before the append is this string's offset: after the 12 bytes of a UTF-16 "Sample"
        // the next record gets 12.
        w.u16(static_cast<uint16_t>(r.string.size())).u16(static_cast<uint16_t>(storage.size()));
        storage.insert(storage.end(), r.string.begin(), r.string.end());
    }
    w.raw(storage);
    return w.bytes;
}

namespace {

constexpr uint8_t kOnCurve = 0x01;
constexpr uint8_t kXShort = 0x02;
constexpr uint8_t kYShort = 0x04;
constexpr uint8_t kRepeat = 0x08;
constexpr uint8_t kXSameOrPositive = 0x10;
constexpr uint8_t kYSameOrPositive = 0x20;

// The flag bits and coordinate bytes of one delta: unchanged, one byte with a sign bit, or a word.
uint8_t encodeDelta(int delta, uint8_t shortBit, uint8_t sameBit, ByteWriter& out) {
    if (delta == 0) return sameBit;
    if (delta >= -255 && delta <= 255) {
        out.u8(static_cast<uint8_t>(delta < 0 ? -delta : delta));
        // The byte holds the magnitude and the same bit the sign: 100 and -100 both store 100,
        // with the bit set only for the first.
        return static_cast<uint8_t>(shortBit | (delta > 0 ? sameBit : 0));
    }
    out.s16(static_cast<int16_t>(delta));
    return 0;
}

constexpr uint16_t kArg1And2AreWords = 0x0001;
constexpr uint16_t kArgsAreXyValues = 0x0002;
constexpr uint16_t kWeHaveAScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kWeHaveAnXAndYScale = 0x0040;
constexpr uint16_t kWeHaveATwoByTwo = 0x0080;
constexpr uint16_t kWeHaveInstructions = 0x0100;

// Fixed point with 14 fraction bits: 0.5 becomes 8192. Values from -2 up to just below 2 fit.
int16_t f2dot14(double v) { return static_cast<int16_t>(std::lround(v * 16384)); }

void writeComponent(const ComponentDef& c, bool more, bool instructions, ByteWriter& w) {
    // Point numbers are unsigned and offsets signed, so 200 fits a byte as a point number but
    // needs a word as an offset. Both arguments share one width.
    const bool fitsBytes = c.matchPoints ? (c.argument1 >= 0 && c.argument1 <= 255 && c.argument2 >= 0 && c.argument2 <= 255)
                                         : (c.argument1 >= -128 && c.argument1 <= 127 && c.argument2 >= -128 &&
                                            c.argument2 <= 127);
    uint16_t flags = c.extraFlags;
    if (!fitsBytes) flags |= kArg1And2AreWords;
    if (!c.matchPoints) flags |= kArgsAreXyValues;
    if (more) flags |= kMoreComponents;
    if (instructions) flags |= kWeHaveInstructions;
    const bool diagonal = c.xy == 0 && c.yx == 0;
    // Picks the shortest form that holds the transform: nothing for the identity, one value for
    // equal factors, two when xx and yy differ, four once xy or yx is nonzero.
    if (diagonal && c.xx == c.yy && c.xx != 1) {
        flags |= kWeHaveAScale;
    } else if (diagonal && c.xx != c.yy) {
        flags |= kWeHaveAnXAndYScale;
    } else if (!diagonal) {
        flags |= kWeHaveATwoByTwo;
    }
    w.u16(flags).u16(c.glyphIndex);
    if (fitsBytes) {
        w.u8(static_cast<uint8_t>(c.argument1)).u8(static_cast<uint8_t>(c.argument2));
    } else {
        w.u16(static_cast<uint16_t>(c.argument1)).u16(static_cast<uint16_t>(c.argument2));
    }
    if (flags & kWeHaveAScale) w.s16(f2dot14(c.xx));
    if (flags & kWeHaveAnXAndYScale) w.s16(f2dot14(c.xx)).s16(f2dot14(c.yy));
    if (flags & kWeHaveATwoByTwo) w.s16(f2dot14(c.xx)).s16(f2dot14(c.xy)).s16(f2dot14(c.yx)).s16(f2dot14(c.yy));
}

}  // namespace

GlyphDef compositeGlyph(std::vector<ComponentDef> components, int16_t xMin, int16_t yMin, int16_t xMax,
                        int16_t yMax) {
    GlyphDef g;
    g.composite = true;
    g.components = std::move(components);
    g.xMin = xMin, g.yMin = yMin, g.xMax = xMax, g.yMax = yMax;
    return g;
}

Bytes glyphDescription(const GlyphDef& g) {
    if (g.raw) return *g.raw;
    // A glyph without an outline, such as a space, is stored as no bytes at all; glyphTables then
    // gives it two equal loca offsets.
    if (g.contours.empty() && !g.composite) return {};

    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    // The first point sets all four bounds. Starting from the zeros instead would leave xMin at 0
    // for a glyph that begins at x = 50.
    bool first = true;
    for (const Contour& c : g.contours) {
        for (const Pt& p : c) {
            if (first || p.x < xMin) xMin = p.x;
            if (first || p.y < yMin) yMin = p.y;
            if (first || p.x > xMax) xMax = p.x;
            if (first || p.y > yMax) yMax = p.y;
            first = false;
        }
    }
    ByteWriter w;
    w.s16(g.composite ? int16_t{-1} : static_cast<int16_t>(g.contours.size()));
    w.s16(g.xMin.value_or(xMin)).s16(g.yMin.value_or(yMin)).s16(g.xMax.value_or(xMax)).s16(g.yMax.value_or(yMax));
    if (g.composite) {
        std::vector<ComponentDef> components = g.components;
        if (components.empty()) components.push_back(ComponentDef{g.componentGlyph});
        for (size_t i = 0; i < components.size(); ++i) {
            const bool last = i + 1 == components.size();
            // The instructions follow the whole component list, so only the last component
            // announces them.
            writeComponent(components[i], !last, last && g.compositeInstructions.has_value(), w);
        }
        if (g.compositeInstructions)
            w.u16(static_cast<uint16_t>(g.compositeInstructions->size())).raw(*g.compositeInstructions);
        return w.bytes;
    }

    size_t points = 0;
    for (const Contour& c : g.contours) {
        points += c.size();
        // points runs on over the contours: 5 points and then 4 give the end indexes 4 and 8.
        w.u16(static_cast<uint16_t>(points - 1));  // end point index of the contour
    }
    w.u16(0);  // no instructions

    std::vector<uint8_t> flags;
    ByteWriter xs, ys;
    // Deltas start from (0, 0) and carry on from one contour into the next, so these are not reset
    // per contour.
    int px = 0, py = 0;
    for (const Contour& c : g.contours) {
        for (const Pt& p : c) {
            uint8_t f = p.onCurve ? kOnCurve : 0;
            f |= encodeDelta(p.x - px, kXShort, kXSameOrPositive, xs);
            f |= encodeDelta(p.y - py, kYShort, kYSameOrPositive, ys);
            flags.push_back(f);
            px = p.x;
            py = p.y;
        }
    }
    for (size_t i = 0; i < flags.size();) {
        // The repeat byte counts the copies after the first and holds at most 255, hence the limit
        // of 256. Five equal flags become the flag with kRepeat set, followed by 4.
        size_t run = 1;
        while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256) ++run;
        if (run >= 2) {
            w.u8(static_cast<uint8_t>(flags[i] | kRepeat)).u8(static_cast<uint8_t>(run - 1));
        } else {
            w.u8(flags[i]);
        }
        i += run;
    }
    // All x bytes must come before all y bytes, which is why two writers gather them side by side.
    w.raw(xs.bytes).raw(ys.bytes);
    return w.bytes;
}

GlyphTables glyphTables(const std::vector<GlyphDef>& glyphs, int16_t indexToLocFormat) {
    GlyphTables t;
    ByteWriter loca;
    auto location = [&](size_t offset) {
        if (indexToLocFormat == 0) {
            loca.u16(static_cast<uint16_t>(offset / 2));
        } else {
            loca.u32(static_cast<uint32_t>(offset));
        }
    };
    for (const GlyphDef& g : glyphs) {
        location(t.glyf.size());
        Bytes d = glyphDescription(g);
        // Short loca entries store half the offset, so each glyph has to start at an even one.
        if (d.size() % 2) d.push_back(0);
        t.glyf.insert(t.glyf.end(), d.begin(), d.end());
    }
    // The closing entry gives the last glyph its length, as the difference of two neighbours. A
    // 24-byte glyph followed by an empty one yields the short entries 0, 12, 12.
    location(t.glyf.size());
    t.loca = loca.bytes;
    return t;
}

Bytes cmapFormat0(const std::map<uint8_t, uint8_t>& codes) {
    ByteWriter w;
    w.u16(0).u16(262).u16(0);
    for (int c = 0; c < 256; ++c) {
        auto it = codes.find(static_cast<uint8_t>(c));
        w.u8(it == codes.end() ? 0 : it->second);
    }
    return w.bytes;
}

Bytes cmapFormat4Segments(const std::vector<Segment>& segments) {
    const auto segCount = static_cast<uint16_t>(segments.size());
    uint16_t searchRange = 2, entrySelector = 0;
    // Ends with twice the largest power of two not above segCount, and its exponent in
    // entrySelector: three segments give 4 and 1, and the shift written below is 6 - 4 = 2.
    while (segCount > 0 && searchRange * 2 <= segCount * 2) {
        searchRange = static_cast<uint16_t>(searchRange * 2);
        ++entrySelector;
    }
    if (segCount == 0) searchRange = 0;
    size_t arraySize = 0;
    for (const Segment& s : segments) arraySize += s.glyphIds.size();
    const size_t length = 16 + 8 * size_t{segCount} + 2 * arraySize;

    ByteWriter w;
    w.u16(4).u16(static_cast<uint16_t>(length)).u16(0);
    w.u16(static_cast<uint16_t>(segCount * 2)).u16(searchRange).u16(entrySelector);
    w.u16(static_cast<uint16_t>(segCount * 2 - searchRange));
    for (const Segment& s : segments) w.u16(s.endCode);
    w.u16(0);
    for (const Segment& s : segments) w.u16(s.startCode);
    for (const Segment& s : segments) w.s16(s.idDelta);
    // Counts the glyph entries used by earlier segments. With three segments, the first array
    // belonging to segment 1 gets the offset 2 * (3 - 1) = 4, which skips its own field and that
    // of segment 2.
    size_t arrayIndex = 0;
    for (size_t s = 0; s < segments.size(); ++s) {
        if (segments[s].glyphIds.empty()) {
            w.u16(0);
            continue;
        }
        // Distance from this range offset field to the segment's first glyph index entry.
        w.u16(static_cast<uint16_t>(2 * (segCount - s) + 2 * arrayIndex));
        arrayIndex += segments[s].glyphIds.size();
    }
    for (const Segment& s : segments)
        for (uint16_t g : s.glyphIds) w.u16(g);
    return w.bytes;
}

// The map is ordered by code, which gives the segments the ascending end codes that format 4
// needs.
Bytes cmapFormat4(const std::map<uint16_t, uint16_t>& codes) {
    std::vector<Segment> segments;
    for (auto it = codes.begin(); it != codes.end();) {
        // A run of consecutive codes.
        auto runEnd = std::next(it);
        while (runEnd != codes.end() && runEnd->first == std::prev(runEnd)->first + 1) ++runEnd;
        Segment s;
        s.startCode = it->first;
        s.endCode = std::prev(runEnd)->first;
        // Taken modulo 65536: code 65 to glyph 2 gives -63, stored as 0xFFC1, and a reader's
        // 16-bit addition leads back to 2.
        const auto delta = static_cast<uint16_t>(it->second - it->first);
        bool constantDelta = true;
        for (auto j = it; j != runEnd; ++j) constantDelta = constantDelta && static_cast<uint16_t>(j->second - j->first) == delta;
        if (constantDelta) {
            s.idDelta = static_cast<int16_t>(delta);
        } else {
            // Codes 65 and 66 with glyphs 5 and 9 differ by -60 and -57, so no single delta serves
            // the run and each glyph is listed.
            for (auto j = it; j != runEnd; ++j) s.glyphIds.push_back(j->second);
        }
        segments.push_back(s);
        it = runEnd;
    }
    // Format 4 has to end with a segment for 0xFFFF; the delta 1 wraps that code to glyph 0.
    segments.push_back(Segment{0xFFFF, 0xFFFF, 1, {}});
    return cmapFormat4Segments(segments);
}

Bytes cmapTable(const std::vector<EncodingRecord>& records) {
    ByteWriter w;
    w.u16(0).u16(static_cast<uint16_t>(records.size()));
    size_t offset = 4 + 8 * records.size();
    Bytes subtables;
    for (const EncodingRecord& r : records) {
        w.u16(r.platformID).u16(r.encodingID).u32(r.offset.value_or(static_cast<uint32_t>(offset + subtables.size())));
        subtables.insert(subtables.end(), r.subtable.begin(), r.subtable.end());
    }
    w.raw(subtables);
    return w.bytes;
}

Bytes hmtxTable(const std::vector<Metric>& full, const std::vector<int16_t>& extraLeftSideBearings) {
    ByteWriter w;
    for (const Metric& m : full) w.u16(m.advanceWidth).s16(m.leftSideBearing);
    // Glyphs past the full entries share the last advance width and store only a bearing, so these
    // come second.
    for (int16_t lsb : extraLeftSideBearings) w.s16(lsb);
    return w.bytes;
}

Bytes kernTable(const std::vector<KernSubtable>& subtables) {
    ByteWriter w;
    w.u16(0).u16(static_cast<uint16_t>(subtables.size()));
    for (const KernSubtable& s : subtables) {
        const auto n = static_cast<uint16_t>(s.pairs.size());
        // Six bytes of subtable header, eight for the pair count and search fields, then six per
        // pair. The length follows the stored pairs even when declaredPairs states another count.
        w.u16(0).u16(static_cast<uint16_t>(14 + 6 * n));
        w.u8(s.format).u8(s.coverage);
        w.u16(s.declaredPairs.value_or(n)).u16(0).u16(0).u16(0);
        for (const KernPair& p : s.pairs) w.u16(p.left).u16(p.right).s16(p.value);
    }
    return w.bytes;
}

FontBuilder& FontBuilder::set(const std::string& tag, Bytes bytes) {
    if (TableEntry* e = find(tag)) {
        // Only the data is replaced, so the table keeps its place in the file, its gap and its
        // overrides.
        e->data = std::move(bytes);
        return *this;
    }
    return add(tag, std::move(bytes));
}

// An existing tag is not looked for, so adding it again gives two directory entries, of which find
// returns the first.
FontBuilder& FontBuilder::add(const std::string& tag, Bytes bytes) {
    TableEntry e;
    e.tag = tag;
    e.data = std::move(bytes);
    tables.push_back(std::move(e));
    return *this;
}

FontBuilder& FontBuilder::omit(const std::string& tag) {
    tables.erase(std::remove_if(tables.begin(), tables.end(), [&](const TableEntry& e) { return e.tag == tag; }),
                 tables.end());
    return *this;
}

TableEntry* FontBuilder::find(const std::string& tag) {
    for (TableEntry& e : tables)
        if (e.tag == tag) return &e;
    return nullptr;
}

Bytes& FontBuilder::data(const std::string& tag) {
    TableEntry* e = find(tag);
    if (!e) throw std::logic_error("no table " + tag);
    return e->data;
}

namespace {

uint32_t tableChecksum(const Bytes& data) {
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); i += 4) {
        uint32_t word = 0;
        // Missing bytes of the last word count as zero: 01 02 03 04 05 sums to 0x01020304 +
        // 0x05000000 = 0x06020304.
        for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < data.size() ? data[i + k] : 0);
        sum += word;
    }
    return sum;
}

}  // namespace

Bytes FontBuilder::build() const {
    const auto n = static_cast<uint16_t>(tables.size());
    uint16_t searchRange = 16, entrySelector = 0;
    // Nine tables give searchRange 128 and entrySelector 3, which leaves 144 - 128 = 16 for the
    // shift.
    while (searchRange * 2 <= n * 16) {
        searchRange = static_cast<uint16_t>(searchRange * 2);
        ++entrySelector;
    }
    ByteWriter w;
    w.u32(0x00010000).u16(numTablesOverride.value_or(n)).u16(searchRange).u16(entrySelector);
    w.u16(static_cast<uint16_t>(n * 16 > searchRange ? n * 16 - searchRange : 0));

    Bytes body;
    // The offset in the finished file, where the body follows the 12-byte header and the 16-byte
    // records. It has to advance with every byte added to body.
    size_t position = 12 + 16 * size_t{n};
    for (const TableEntry& e : tables) {
        body.insert(body.end(), e.gapBefore, 0);
        position += e.gapBefore;
        w.tag(e.tag).u32(tableChecksum(e.data));
        w.u32(e.offset.value_or(static_cast<uint32_t>(position)));
        w.u32(e.length.value_or(static_cast<uint32_t>(e.data.size())));
        body.insert(body.end(), e.data.begin(), e.data.end());
        position += e.data.size();
        // Pads the body to a four-byte boundary; the recorded length leaves the padding out.
        while (position % 4) {
            body.push_back(0);
            ++position;
        }
    }
    w.raw(body);
    return w.bytes;
}

FontBuilder FontDef::builder() const {
    FontBuilder b;
    std::vector<EncodingRecord> maps;
    maps.push_back(EncodingRecord{3, 1, cmapFormat4(codes), std::nullopt});
    b.add("cmap", cmapTable(maps));
    // glyf and loca come from one call with the format that head states, so the three tables
    // agree.
    GlyphTables gt = glyphTables(glyphs, head.indexToLocFormat);
    b.add("glyf", gt.glyf);
    b.add("head", headTable(head));
    HheaFields h = hhea;
    // Without an override the count follows metrics, so that hhea matches the full entries in
    // hmtx.
    h.numberOfHMetrics = numberOfHMetrics.value_or(static_cast<uint16_t>(metrics.size()));
    b.add("hhea", hheaTable(h));
    b.add("hmtx", hmtxTable(metrics, extraLeftSideBearings));
    if (!kernPairs.empty()) b.add("kern", kernTable({KernSubtable{0, 1, kernPairs, std::nullopt}}));
    b.add("loca", gt.loca);
    b.add("maxp", maxpTable(static_cast<uint16_t>(glyphs.size())));
    b.add("name", nameTable(names));
    return b;
}

FontDef sampleFont() {
    FontDef f;
    f.head = HeadFields{1000, 0, 0, 650, 700, 0};
    GlyphDef box;
    box.contours = {{{0, 0}, {0, 700}, {400, 700}, {400, 0}}};
    GlyphDef space;
    GlyphDef ring;
    // The outer contour runs clockwise, with one off-curve point at the top, and the inner one
    // counter-clockwise, which makes it a hole.
    ring.contours = {
        {{50, 0}, {50, 600}, {350, 650, false}, {650, 600}, {650, 0}},
        {{200, 150}, {500, 150}, {500, 450}, {200, 450}},
    };
    f.glyphs = {box, space, ring};
    f.metrics = {{500, 0}, {250, 0}, {700, 50}};
    f.names = {msName(1, u"Sample"), msName(2, u"Regular"), msName(4, u"Sample Regular"),
               macName(4, "Sample Mac")};
    f.codes = {{' ', 1}, {'A', 2}};
    f.kernPairs = {{1, 2, 15}, {2, 2, -40}};
    return f;
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path);
    const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Buffered bytes may reach the disk only in fclose, so its result counts too. Checking after
    // the close also keeps the stream from leaking when this throws.
    const bool closed = std::fclose(f) == 0;
    if (written != bytes.size() || !closed) throw std::runtime_error("cannot write " + path);
}

Bytes collection(const std::vector<Bytes>& faces) {
    ByteWriter w;
    w.tag("ttcf").u32(0x00010000).u32(static_cast<uint32_t>(faces.size()));
    size_t at = 12 + 4 * faces.size();
    std::vector<size_t> starts;
    for (const Bytes& face : faces) {
        starts.push_back(at);
        w.u32(static_cast<uint32_t>(at));
        // Rounds up to a multiple of four: a face of 301 bytes takes 304.
        at += (face.size() + 3) / 4 * 4;
    }
    for (size_t i = 0; i < faces.size(); ++i) {
        Bytes face = faces[i];
        // The table count is read from the face's own header, so it must match the directory
        // records that are really there.
        const size_t numTables = (size_t{face[4]} << 8) | face[5];
        for (size_t t = 0; t < numTables; ++t) {
            const size_t field = 12 + 16 * t + 8;
            const uint32_t offset = (uint32_t{face[field]} << 24) | (uint32_t{face[field + 1]} << 16) |
                                    (uint32_t{face[field + 2]} << 8) | face[field + 3];
            // Offsets in a collection count from the start of the whole file: a table at 156 in a
            // face placed at 20 moves to 176.
            patchU32(face, field, static_cast<uint32_t>(offset + starts[i]));
        }
        // Must round as the first loop did, or later faces would miss their recorded starts.
        face.resize((face.size() + 3) / 4 * 4, 0);
        w.raw(face);
    }
    return w.bytes;
}

}  // namespace fontbuild
