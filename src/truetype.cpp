#include "truetype.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace {

// ---- Big-endian fields ---------------------------------------------------------------------

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
int16_t readS16(const uint8_t* p) { return static_cast<int16_t>(readU16(p)); }
uint32_t readU32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// A table tag as the directory stores it: four ASCII characters, the first in the top byte.
constexpr uint32_t makeTag(const char (&t)[5]) {
    return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
           uint32_t(uint8_t(t[3]));
}
constexpr uint32_t TAG_HEAD = makeTag("head");
constexpr uint32_t TAG_MAXP = makeTag("maxp");
constexpr uint32_t TAG_NAME = makeTag("name");
constexpr uint32_t TAG_LOCA = makeTag("loca");
constexpr uint32_t TAG_HHEA = makeTag("hhea");
constexpr uint32_t TAG_HMTX = makeTag("hmtx");

// Fields read from the fixed-size tables; a shorter table cannot be decoded.
constexpr uint32_t HEAD_SIZE_READ = 52;
constexpr uint32_t MAXP_SIZE_READ = 6;
constexpr uint32_t HHEA_SIZE_READ = 36;

constexpr uint64_t OFFSET_TABLE_SIZE = 12;
constexpr uint64_t DIRECTORY_ENTRY_SIZE = 16;

// ---- The bytes a reader may look at --------------------------------------------------------

// Stored bytes followed, up to `size`, by bytes that read as 0xFF: the part of a font file that
// its directory promises but the file does not hold.
struct ByteImage {
    const uint8_t* data = nullptr;
    uint64_t stored = 0;
    uint64_t size = 0;

    uint8_t at(uint64_t i) const { return i < stored ? data[i] : 0xFF; }
};

ByteImage imageOf(const std::vector<uint8_t>& bytes, uint64_t size) {
    return ByteImage{bytes.data(), bytes.size(), std::max<uint64_t>(size, bytes.size())};
}

// A read position inside one table's byte range. Reads past the range fail softly: they answer
// 0, and `ok` stays false from then on, so a reader checks once after a group of fields.
class Cursor {
public:
    Cursor(const ByteImage& image, uint64_t start, uint64_t length)
        : img(image), base(start), len(length) {}

    bool ok() const { return good; }
    uint64_t length() const { return len; }
    // Whether the n bytes at `offset` lie inside the range.
    bool holds(uint64_t offset, uint64_t n) const { return offset <= len && n <= len - offset; }

    bool seek(uint64_t offset) {
        if (offset > len) return fail();
        pos = offset;
        return true;
    }
    bool skip(uint64_t n) { return holds(pos, n) ? (pos += n, true) : fail(); }

    uint8_t u8() {
        uint8_t b[1];
        return take(1, b) ? b[0] : 0;
    }
    uint16_t u16() {
        uint8_t b[2];
        return take(2, b) ? readU16(b) : 0;
    }
    int16_t s16() {
        uint8_t b[2];
        return take(2, b) ? readS16(b) : 0;
    }
    uint32_t u32() {
        uint8_t b[4];
        return take(4, b) ? readU32(b) : 0;
    }
    uint16_t u16At(uint64_t offset) { return seek(offset) ? u16() : 0; }
    int16_t s16At(uint64_t offset) { return seek(offset) ? s16() : 0; }

    // The n bytes at `offset`, which the caller has checked with `holds`.
    std::vector<uint8_t> copy(uint64_t offset, uint64_t n) const {
        std::vector<uint8_t> out(n);
        for (uint64_t i = 0; i < n; ++i) out[i] = img.at(base + offset + i);
        return out;
    }

private:
    bool fail() {
        good = false;
        pos = len;
        return false;
    }
    bool take(size_t n, uint8_t* out) {
        if (!holds(pos, n)) return fail();
        for (size_t i = 0; i < n; ++i) out[i] = img.at(base + pos + i);
        pos += n;
        return true;
    }

    ByteImage img;
    uint64_t base;
    uint64_t len;
    uint64_t pos = 0;
    bool good = true;
};

// The extent of a font file as its offset table and directory describe it.
struct DirectoryExtent {
    uint16_t numTables = 0;
    // The size of the file if its tables followed the directory back to back, each padded to 4.
    uint64_t packedSize = 0;
    // The end of the table that reaches farthest into the file.
    uint64_t farthestEnd = 0;
};

DirectoryExtent measureDirectory(const ByteImage& image) {
    DirectoryExtent e;
    e.numTables = static_cast<uint16_t>((image.at(4) << 8) | image.at(5));
    const uint64_t directoryEnd = OFFSET_TABLE_SIZE + DIRECTORY_ENTRY_SIZE * e.numTables;
    // The directory always lies inside the image, which it sizes.
    Cursor directory(ByteImage{image.data, image.stored, std::max(image.size, directoryEnd)}, 0, directoryEnd);
    uint64_t tableBytes = 0;
    for (uint16_t i = 0; i < e.numTables; ++i) {
        directory.seek(OFFSET_TABLE_SIZE + DIRECTORY_ENTRY_SIZE * i + 8);
        const uint64_t offset = directory.u32();
        const uint64_t length = directory.u32();
        tableBytes += (length + 3) / 4 * 4;
        e.farthestEnd = std::max(e.farthestEnd, offset + length);
    }
    e.packedSize = directoryEnd + tableBytes;
    return e;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a candidate font file for binary reading; a directory does not count as opened.
FilePtr openFontFile(const std::string& name) {
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) return nullptr;
    return FilePtr(std::fopen(name.c_str(), "rb"));
}

// Appends bytes from the file until `bytes` holds `limit` of them or the file ends.
void readUpTo(std::FILE* file, std::vector<uint8_t>& bytes, uint64_t limit) {
    constexpr size_t CHUNK = 1 << 16;
    while (bytes.size() < limit) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(CHUNK, limit - bytes.size()));
        const size_t old = bytes.size();
        bytes.resize(old + want);
        const size_t got = std::fread(bytes.data() + old, 1, want, file);
        bytes.resize(old + got);
        if (got < want) return;
    }
}

// A Microsoft name is stored as big-endian 16-bit characters; the low byte of each is kept.
std::string lowBytesOfWideString(const std::vector<uint8_t>& stored) {
    std::string s;
    for (size_t i = 1; i < stored.size(); i += 2) s.push_back(static_cast<char>(stored[i]));
    return s;
}

// Names are NUL-terminated texts: a NUL inside the stored string ends the name there.
std::string untilNul(std::string s) {
    const size_t nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    return s;
}

}  // namespace

// ---- Construction ----------------------------------------------------------------------------

TTFont::TTFont(const std::string& fileName, const std::string& fontPath, uint16_t platform,
               uint16_t encoding, uint16_t language)
    : platformID(platform), encodingID(encoding), languageID(language) {
    load(&fileName, &fontPath);
}

TTFont::TTFont(const std::string& fileName, const std::string& fontPath, uint16_t mapCode)
    : platformID(mapCode == MS ? 3 : 1), encodingID(mapCode == MS ? 1 : 0), languageID(mapCode == MS ? 1033 : 0) {
    load(&fileName, &fontPath);
}

TTFont::TTFont(std::vector<uint8_t> fileImage, uint16_t platform, uint16_t encoding, uint16_t language)
    : platformID(platform), encodingID(encoding), languageID(language), fontData(std::move(fileImage)) {
    load(nullptr, nullptr);
}

void TTFont::load(const std::string* fileName, const std::string* fontPath) {
    status = ERR_NONE;
    try {
        if (fileName) {
            readFontData(*fileName, *fontPath);
        } else {
            measureFontData();
        }
        void (TTFont::*const steps[])() = {
            &TTFont::processFontHeaderTable,       &TTFont::processMaximumProfileTable,
            &TTFont::processNamingTable,           &TTFont::processIndexToLocationTable,
            &TTFont::processHorizontalHeaderTable, &TTFont::processHorizontalMetricsTable,
        };
        for (auto step : steps) {
            if (status != ERR_NONE) break;
            (this->*step)();
        }
    } catch (const std::bad_alloc&) {
        status = ERR_OUT_OF_MEMORY;
    }
    fontData.clear();
    fontData.shrink_to_fit();
    fontDataSize = 0;
}

// ---- The file image and its directory --------------------------------------------------------

void TTFont::readFontData(const std::string& fileName, const std::string& fontPath) {
    FilePtr file;
    // Each directory of the path (entries end at ';' or ':'), then the name as given.
    if (!fontPath.empty()) {
        size_t begin = 0;
        while (!file) {
            const size_t end = fontPath.find_first_of(";:", begin);
            const std::string entry = fontPath.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
            file = openFontFile(entry + "/" + fileName);
            if (end == std::string::npos) break;
            begin = end + 1;
        }
    }
    if (!file) file = openFontFile(fileName);
    if (!file) {
        status = ERR_OPEN_FAILED;
        return;
    }

    // The offset table and the directory first: they say how much of the file can matter.
    fontData.clear();
    readUpTo(file.get(), fontData, OFFSET_TABLE_SIZE);
    const ByteImage offsetTable = imageOf(fontData, OFFSET_TABLE_SIZE);
    const auto tables = static_cast<uint16_t>((offsetTable.at(4) << 8) | offsetTable.at(5));
    readUpTo(file.get(), fontData, OFFSET_TABLE_SIZE + DIRECTORY_ENTRY_SIZE * tables);
    const DirectoryExtent extent = measureDirectory(imageOf(fontData, 0));
    readUpTo(file.get(), fontData, std::max(extent.packedSize, extent.farthestEnd));
    measureFontData();
}

void TTFont::measureFontData() {
    const DirectoryExtent extent = measureDirectory(imageOf(fontData, 0));
    numTables = extent.numTables;
    fontDataSize = std::max<uint64_t>(extent.packedSize, fontData.size());
    status = ERR_NONE;
}

void TTFont::getTableDirEntry(uint32_t tableTag, uint32_t& tableChecksum, uint32_t& tableOffset,
                              uint32_t& tableLength) {
    Cursor directory(imageOf(fontData, fontDataSize), 0, OFFSET_TABLE_SIZE + DIRECTORY_ENTRY_SIZE * numTables);
    for (uint16_t i = 0; i < numTables; ++i) {
        directory.seek(OFFSET_TABLE_SIZE + DIRECTORY_ENTRY_SIZE * i);
        if (directory.u32() != tableTag) continue;
        tableChecksum = directory.u32();
        tableOffset = directory.u32();
        tableLength = directory.u32();
        status = ERR_NONE;
        return;
    }
    status = ERR_TABLE_MISSING;
}

bool TTFont::findTable(uint32_t tableTag, uint32_t& tableOffset, uint32_t& tableLength) {
    uint32_t checksum = 0;
    getTableDirEntry(tableTag, checksum, tableOffset, tableLength);
    if (status != ERR_NONE) return false;
    if (uint64_t{tableOffset} + tableLength > fontDataSize) {
        status = ERR_BAD_FONT;
        return false;
    }
    return true;
}

// ---- Font-wide tables ------------------------------------------------------------------------

void TTFont::processFontHeaderTable() {
    uint32_t offset = 0, length = 0;
    if (!findTable(TAG_HEAD, offset, length)) return;
    if (length < HEAD_SIZE_READ) {
        status = ERR_BAD_FONT;
        return;
    }
    Cursor head(imageOf(fontData, fontDataSize), offset, length);
    unitsPerEm = head.u16At(18);
    xMin = head.s16At(36);
    yMin = head.s16();
    xMax = head.s16();
    yMax = head.s16();
    indexToLocFormat = head.s16At(50);
    // Every coordinate is divided by unitsPerEm; a font without one cannot be used.
    status = unitsPerEm == 0 ? ERR_BAD_FONT : ERR_NONE;
}

void TTFont::processMaximumProfileTable() {
    uint32_t offset = 0, length = 0;
    if (!findTable(TAG_MAXP, offset, length)) return;
    if (length < MAXP_SIZE_READ) {
        status = ERR_BAD_FONT;
        return;
    }
    Cursor maxp(imageOf(fontData, fontDataSize), offset, length);
    numGlyphs = maxp.u16At(4);
    status = ERR_NONE;
}

std::optional<std::string>* TTFont::nameMember(uint16_t nameID) {
    switch (nameID) {
        case 0: return &legalNotice;
        case 1: return &familyName;
        case 2: return &subfamilyName;
        case 3: return &uniqueName;
        case 4: return &fullName;
        case 5: return &versionString;
        default: return nullptr;
    }
}

void TTFont::processNamingTable() {
    uint32_t offset = 0, length = 0;
    if (!findTable(TAG_NAME, offset, length)) return;
    Cursor name(imageOf(fontData, fontDataSize), offset, length);
    const uint16_t count = name.u16At(2);
    const uint16_t storage = name.u16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint64_t record = 6 + 12 * uint64_t{i};
        if (!name.holds(record, 12)) break;  // the records that remain lie outside the table
        name.seek(record);
        const uint16_t platform = name.u16();
        const uint16_t encoding = name.u16();
        const uint16_t language = name.u16();
        const uint16_t nameID = name.u16();
        const uint16_t stringLength = name.u16();
        const uint16_t stringOffset = name.u16();
        std::optional<std::string>* member = nameMember(nameID);
        if (platform != platformID || encoding != encodingID || language != languageID || !member) continue;
        const uint64_t start = uint64_t{storage} + stringOffset;
        if (!name.holds(start, stringLength)) continue;
        const std::vector<uint8_t> stored = name.copy(start, stringLength);
        *member = untilNul(platform == 3 ? lowBytesOfWideString(stored) : std::string(stored.begin(), stored.end()));
    }
    status = ERR_NONE;
}

void TTFont::processIndexToLocationTable() {
    uint32_t offset = 0, length = 0;
    if (!findTable(TAG_LOCA, offset, length)) return;
    const uint64_t entries = uint64_t{numGlyphs} + 1;
    const bool longOffsets = indexToLocFormat != 0;
    if (length < entries * (longOffsets ? 4 : 2)) {
        status = ERR_BAD_FONT;
        return;
    }
    Cursor loca(imageOf(fontData, fontDataSize), offset, length);
    glyphLocations.assign(entries, 0);
    for (uint32_t& location : glyphLocations) location = longOffsets ? loca.u32() : uint32_t{loca.u16()} * 2;
    status = ERR_NONE;
}

void TTFont::processHorizontalHeaderTable() {
    uint32_t offset = 0, length = 0;
    if (!findTable(TAG_HHEA, offset, length)) return;
    if (length < HHEA_SIZE_READ) {
        status = ERR_BAD_FONT;
        return;
    }
    Cursor hhea(imageOf(fontData, fontDataSize), offset, length);
    ascender = hhea.s16At(4);
    descender = hhea.s16();
    lineGap = hhea.s16();
    numberOfHMetrics = hhea.u16At(34);
    status = ERR_NONE;
}

void TTFont::processHorizontalMetricsTable() {
    uint32_t offset = 0, length = 0;
    if (!findTable(TAG_HMTX, offset, length)) return;
    // Metrics go into the glyph records; every glyph has one, decoded outline or not.
    glyphs.resize(numGlyphs);
    Cursor hmtx(imageOf(fontData, fontDataSize), offset, length);
    // Metrics that lie past the end of the table read as 0.
    auto setMetrics = [](GLYPH& g, uint16_t advanceWidth, int16_t leftSideBearing) {
        g.advanceWidth = advanceWidth;
        g.leftSideBearing = leftSideBearing;
        const int rsb = int{advanceWidth} - leftSideBearing - g.xMax + g.xMin;
        g.rightSideBearing = static_cast<int16_t>(static_cast<uint16_t>(rsb));
    };
    const uint16_t full = std::min(numberOfHMetrics, numGlyphs);
    for (uint16_t g = 0; g < full; ++g) {
        const uint16_t advanceWidth = hmtx.u16();
        setMetrics(glyphs[g], advanceWidth, hmtx.s16());
    }
    if (numberOfHMetrics >= numGlyphs) {
        status = ERR_NONE;
        return;
    }
    // The remaining glyphs share the last full entry's advance width (none: 0).
    const uint16_t lastAdvance = numberOfHMetrics > 0 ? glyphs[numberOfHMetrics - 1].advanceWidth : 0;
    for (uint32_t g = numberOfHMetrics; g < numGlyphs; ++g) setMetrics(glyphs[g], lastAdvance, hmtx.s16());
    status = ERR_NONE;
}

// ---- Lookups -----------------------------------------------------------------------------------

int16_t TTFont::NumContours(uint16_t glyph) const {
    return glyph < glyphs.size() ? glyphs[glyph].numberOfContours : 0;
}

uint16_t TTFont::NumPoints(uint16_t glyph, uint16_t contour) const {
    if (glyph >= glyphs.size()) return 0;
    const GLYPH& g = glyphs[glyph];
    if (g.numberOfContours <= 0 || contour >= g.numberOfContours || contour >= g.contours.size()) return 0;
    return static_cast<uint16_t>(g.contours[contour].points.size());
}

namespace {
const POINT* pointAt(const std::vector<GLYPH>& glyphs, uint16_t glyph, uint16_t contour, uint16_t point,
                     uint16_t numPoints) {
    if (point >= numPoints) return nullptr;
    return &glyphs[glyph].contours[contour].points[point];
}
}  // namespace

uint8_t TTFont::PointType(uint16_t glyph, uint16_t contour, uint16_t point) const {
    const POINT* p = pointAt(glyphs, glyph, contour, point, NumPoints(glyph, contour));
    return p ? p->type : 0;
}

int16_t TTFont::PointX(uint16_t glyph, uint16_t contour, uint16_t point) const {
    const POINT* p = pointAt(glyphs, glyph, contour, point, NumPoints(glyph, contour));
    return p ? p->x : 0;
}

int16_t TTFont::PointY(uint16_t glyph, uint16_t contour, uint16_t point) const {
    const POINT* p = pointAt(glyphs, glyph, contour, point, NumPoints(glyph, contour));
    return p ? p->y : 0;
}

int16_t TTFont::GlyphXMin(uint16_t glyph) const { return glyph < glyphs.size() ? glyphs[glyph].xMin : 0; }
int16_t TTFont::GlyphYMin(uint16_t glyph) const { return glyph < glyphs.size() ? glyphs[glyph].yMin : 0; }
int16_t TTFont::GlyphXMax(uint16_t glyph) const { return glyph < glyphs.size() ? glyphs[glyph].xMax : 0; }
int16_t TTFont::GlyphYMax(uint16_t glyph) const { return glyph < glyphs.size() ? glyphs[glyph].yMax : 0; }
