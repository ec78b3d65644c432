#include "truetype.h"

#include "harfbuzz_font.h"
#include "harfbuzz_outline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <system_error>

#include <sys/mman.h>
#include <sys/stat.h>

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
constexpr uint32_t TAG_CMAP = makeTag("cmap");
constexpr uint32_t TAG_GLYF = makeTag("glyf");
constexpr uint32_t TAG_KERN = makeTag("kern");
constexpr uint32_t TAG_CFF = makeTag("CFF ");
constexpr uint32_t TAG_CFF2 = makeTag("CFF2");
constexpr uint32_t TAG_FVAR = makeTag("fvar");
constexpr uint32_t TAG_TTCF = makeTag("ttcf");

// The tables the reader decodes; no byte outside them is ever looked at.
bool isTableRead(uint32_t tag) {
    for (uint32_t t : {TAG_HEAD, TAG_MAXP, TAG_NAME, TAG_LOCA, TAG_CMAP, TAG_GLYF, TAG_HHEA, TAG_HMTX, TAG_KERN})
        if (tag == t) return true;
    return false;
}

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

    // A cursor over the n bytes at `offset`, cut back to this range's end.
    Cursor range(uint64_t offset, uint64_t n) const {
        if (offset > len) return Cursor(img, base + len, 0);
        return Cursor(img, base + offset, std::min(n, len - offset));
    }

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
        const uint64_t first = base + pos;
        if (first <= img.stored && n <= img.stored - first) {
            std::memcpy(out, img.data + first, n);  // all stored: the common case
        } else if (first >= img.stored) {
            std::memset(out, 0xFF, n);  // all past the stored bytes
        } else {
            for (size_t i = 0; i < n; ++i) out[i] = img.at(first + i);
        }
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
    // The size of the file if its tables followed the directory back to back, each padded to 4
    // (for a face of a collection, counted from the start of the file).
    uint64_t packedSize = 0;
    // The end of the decoded table that reaches farthest into the file: no later byte is read.
    uint64_t farthestEnd = 0;
};

// `base` is where the face's offset table starts: 0, or its place in a collection.
DirectoryExtent measureDirectory(const ByteImage& image, uint64_t base) {
    DirectoryExtent e;
    e.numTables = static_cast<uint16_t>((image.at(base + 4) << 8) | image.at(base + 5));
    const uint64_t directoryEnd = base + OFFSET_TABLE_SIZE + DIRECTORY_ENTRY_SIZE * e.numTables;
    // The directory always lies inside the image, which it sizes.
    Cursor directory(ByteImage{image.data, image.stored, std::max(image.size, directoryEnd)}, 0, directoryEnd);
    uint64_t tableBytes = 0;
    for (uint16_t i = 0; i < e.numTables; ++i) {
        const uint64_t entry = base + OFFSET_TABLE_SIZE + DIRECTORY_ENTRY_SIZE * i;
        if (entry >= image.stored) {
            // This entry and those after it lie past the stored bytes and read as 0xFF: tables
            // of a tag not read, each of length 0xFFFFFFFF, which packs to 2^32 bytes.
            tableBytes += (uint64_t{e.numTables} - i) << 32;
            break;
        }
        directory.seek(entry);
        const uint32_t tag = directory.u32();
        directory.skip(4);  // checksum
        const uint64_t offset = directory.u32();
        const uint64_t length = directory.u32();
        tableBytes += (length + 3) / 4 * 4;
        if (isTableRead(tag)) e.farthestEnd = std::max(e.farthestEnd, offset + length);
    }
    e.packedSize = directoryEnd + tableBytes;
    return e;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// A regular font file mapped read-only: opening costs the same whatever the file's size, and
// only the pages that are read are brought in. (A file that shrinks while it is mapped cannot be
// read past its new end; a font file is not expected to change during a run.)
class FileMapping {
public:
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;

    FileMapping() = default;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;
    ~FileMapping() {
        if (bytes) munmap(const_cast<uint8_t*>(bytes), static_cast<size_t>(size));
    }
};

namespace {

// A candidate font file, opened: mapped when it is a regular file, else a stream.
struct OpenedFile {
    std::shared_ptr<FileMapping> mapping;
    FilePtr stream;

    bool opened() const { return mapping || stream; }
};

// Opens a candidate font file for binary reading; a directory does not count as opened.
OpenedFile openFontFile(const std::string& name) {
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) return {};
    FilePtr file(std::fopen(name.c_str(), "rb"));
    if (!file) return {};
    struct stat info {};
    const int fd = fileno(file.get());
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
        static_cast<uint64_t>(info.st_size) <= std::numeric_limits<size_t>::max()) {
        auto mapping = std::make_shared<FileMapping>();
        if (info.st_size == 0) return {mapping, nullptr};
        void* bytes = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (bytes != MAP_FAILED) {
            mapping->bytes = static_cast<const uint8_t*>(bytes);
            mapping->size = static_cast<uint64_t>(info.st_size);
            return {mapping, nullptr};
        }
    }
    return {nullptr, std::move(file)};
}

// Opens the font file in each directory of the font path in turn (entries end at ';' or ':'),
// then by the name as given; `path` is the name of the file opened, empty when none was.
OpenedFile openOnFontPath(const std::string& fileName, const std::string& fontPath,
                          std::string& path) {
    size_t begin = 0;
    while (!fontPath.empty()) {
        const size_t end = fontPath.find_first_of(";:", begin);
        const std::string entry = fontPath.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        OpenedFile file = openFontFile(entry + "/" + fileName);
        if (file.opened()) {
            path = entry + "/" + fileName;
            return file;
        }
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    OpenedFile file = openFontFile(fileName);
    path = file.opened() ? fileName : std::string();
    return file;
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

// ---- Glyph descriptions ----------------------------------------------------------------------

constexpr uint8_t FLAG_ON_CURVE = 0x01;
constexpr uint8_t FLAG_X_SHORT = 0x02;
constexpr uint8_t FLAG_Y_SHORT = 0x04;
constexpr uint8_t FLAG_REPEAT = 0x08;
constexpr uint8_t FLAG_X_SAME_OR_POSITIVE = 0x10;
constexpr uint8_t FLAG_Y_SAME_OR_POSITIVE = 0x20;

// End point indices must rise from contour to contour, and the point count must fit 16 bits.
bool endPointsUsable(const std::vector<uint16_t>& endPoints) {
    for (size_t k = 1; k < endPoints.size(); ++k)
        if (endPoints[k] <= endPoints[k - 1]) return false;
    return endPoints.back() != 0xFFFF;
}

// One flag per point, repeats expanded; a repeat reaching past the last point is damage.
bool readFlags(Cursor& data, size_t count, std::vector<uint8_t>& flags) {
    flags.resize(count);
    size_t filled = 0;
    while (filled < count) {
        const uint8_t flag = data.u8();
        const size_t repeat = (flag & FLAG_REPEAT) ? data.u8() : 0;
        if (!data.ok() || repeat >= count - filled) return false;
        for (size_t k = 0; k <= repeat; ++k) flags[filled++] = flag;
    }
    return true;
}

// One coordinate delta: a byte whose sign the flag gives, no change, or a signed word.
int16_t readDelta(Cursor& data, uint8_t flag, uint8_t shortBit, uint8_t sameOrPositiveBit) {
    if (flag & shortBit) {
        const int16_t magnitude = data.u8();
        return (flag & sameOrPositiveBit) ? magnitude : static_cast<int16_t>(-magnitude);
    }
    if (flag & sameOrPositiveBit) return 0;
    return data.s16();
}

// Decodes the contours of a simple glyph, its points holding coordinate deltas. Nothing is
// stored in `glyph` unless the whole description could be read.
// The end points and flags of the glyph being decoded, kept from glyph to glyph so that their
// storage is allocated once per font rather than once per glyph.
struct GlyphScratch {
    std::vector<uint16_t> endPoints;
    std::vector<uint8_t> flags;
};

bool decodeSimpleGlyph(Cursor& data, int16_t numberOfContours, GLYPH& glyph, GlyphScratch& scratch) {
    std::vector<uint16_t>& endPoints = scratch.endPoints;
    endPoints.resize(static_cast<size_t>(numberOfContours));
    for (uint16_t& e : endPoints) e = data.u16();
    if (!data.ok() || !endPointsUsable(endPoints)) return false;
    const size_t numPoints = size_t{endPoints.back()} + 1;
    data.skip(data.u16());  // instructions
    std::vector<uint8_t>& flags = scratch.flags;
    if (!data.ok() || !readFlags(data, numPoints, flags)) return false;

    std::vector<CONTOUR> contours(endPoints.size());
    size_t first = 0;
    for (size_t k = 0; k < contours.size(); ++k) {
        contours[k].points.resize(endPoints[k] + 1 - first);
        first = size_t{endPoints[k]} + 1;
    }
    size_t j = 0;  // all x deltas, then all y deltas, in point order
    for (CONTOUR& c : contours) {
        for (POINT& p : c.points) {
            p.type = (flags[j] & FLAG_ON_CURVE) ? ON_CURVE : OFF_CURVE;
            p.x = readDelta(data, flags[j++], FLAG_X_SHORT, FLAG_X_SAME_OR_POSITIVE);
        }
    }
    j = 0;
    for (CONTOUR& c : contours)
        for (POINT& p : c.points) p.y = readDelta(data, flags[j++], FLAG_Y_SHORT, FLAG_Y_SAME_OR_POSITIVE);
    if (!data.ok()) return false;

    glyph.contours = std::move(contours);
    glyph.numberOfContours = numberOfContours;
    return true;
}

// Turns the deltas into absolute coordinates: one running sum per axis from (0, 0), carried
// from contour to contour, wrapping at 16 bits.
void accumulateDeltas(GLYPH& glyph) {
    uint16_t x = 0, y = 0;
    for (CONTOUR& c : glyph.contours) {
        for (POINT& p : c.points) {
            // A decoded point holds its whole-number delta until here.
            x = static_cast<uint16_t>(x + static_cast<uint16_t>(static_cast<int16_t>(p.x)));
            y = static_cast<uint16_t>(y + static_cast<uint16_t>(static_cast<int16_t>(p.y)));
            p.x = static_cast<int16_t>(x);
            p.y = static_cast<int16_t>(y);
        }
    }
}

// ---- Composite glyphs ------------------------------------------------------------------------

constexpr uint16_t ARG_1_AND_2_ARE_WORDS = 0x0001;
constexpr uint16_t ARGS_ARE_XY_VALUES = 0x0002;
constexpr uint16_t WE_HAVE_A_SCALE = 0x0008;
constexpr uint16_t MORE_COMPONENTS = 0x0020;
constexpr uint16_t WE_HAVE_AN_X_AND_Y_SCALE = 0x0040;
constexpr uint16_t WE_HAVE_A_TWO_BY_TWO = 0x0080;
constexpr uint16_t SCALED_COMPONENT_OFFSET = 0x0800;

// Composite glyphs nest at most this deep, the top one counted: a taller chain is not resolved.
constexpr uint8_t MAX_COMPOSITE_NESTING = 16;
// A resolved glyph holds no more points than a simple one can number (its point numbers are
// 16-bit), and no more contours than its signed 16-bit count can say.
constexpr size_t MAX_GLYPH_POINTS = 65535;
constexpr size_t MAX_GLYPH_CONTOURS = 32767;
// All resolved composites of a font together hold at most this many points (about 100 MB),
// so that a small file whose composites reuse one large glyph over and over cannot fill the
// memory. Real fonts stay far below: FreeSerif's 3120 composites hold 167498 points.
constexpr size_t MAX_COMPOSITE_POINTS_IN_FONT = size_t{1} << 24;

constexpr double F2DOT14_ONE = 16384.0;

// One component record. The transform maps (x, y) to (x·xx + y·yx, x·xy + y·yy); its four
// entries are F2Dot14 values held as their stored 16-bit integers.
struct Component {
    uint16_t flags = 0;
    uint16_t glyphIndex = 0;
    // The x and y offset, or the point numbers in the parent and in the component.
    int32_t argument1 = 0;
    int32_t argument2 = 0;
    bool hasTransform = false;
    int16_t xx = 0x4000, xy = 0, yx = 0, yy = 0x4000;

    bool pointMatched() const { return !(flags & ARGS_ARE_XY_VALUES); }
    // A transform of negative determinant mirrors the component and so turns its contours round.
    bool mirrors() const { return int32_t{xx} * yy - int32_t{xy} * yx < 0; }
};

// What the glyph data says about one glyph's components.
enum class CompositeKind : uint8_t { NONE, READABLE, DAMAGED };

struct CompositeDescription {
    CompositeKind kind = CompositeKind::NONE;
    std::vector<Component> components;
};

// Reads the component records that follow a composite glyph's header, up to the one without
// MORE_COMPONENTS; the instructions after it are not needed for the outline and are not read.
// ROUND_XY_TO_GRID concerns hinted rendering at a pixel size; outlines in font units ignore it.
bool decodeComponents(Cursor& data, uint16_t numGlyphs, std::vector<Component>& components) {
    for (bool more = true; more;) {
        Component c;
        c.flags = data.u16();
        c.glyphIndex = data.u16();
        const bool words = c.flags & ARG_1_AND_2_ARE_WORDS;
        if (c.pointMatched()) {
            c.argument1 = words ? data.u16() : data.u8();
            c.argument2 = words ? data.u16() : data.u8();
        } else {
            c.argument1 = words ? data.s16() : static_cast<int8_t>(data.u8());
            c.argument2 = words ? data.s16() : static_cast<int8_t>(data.u8());
        }
        if (c.flags & WE_HAVE_A_SCALE) {
            c.xx = c.yy = data.s16();
            c.hasTransform = true;
        } else if (c.flags & WE_HAVE_AN_X_AND_Y_SCALE) {
            c.xx = data.s16();
            c.yy = data.s16();
            c.hasTransform = true;
        } else if (c.flags & WE_HAVE_A_TWO_BY_TWO) {
            c.xx = data.s16();
            c.xy = data.s16();
            c.yx = data.s16();
            c.yy = data.s16();
            c.hasTransform = true;
        }
        if (!data.ok() || c.glyphIndex >= numGlyphs) return false;
        components.push_back(c);
        more = c.flags & MORE_COMPONENTS;
    }
    return true;
}

// Marks for the nesting heights of glyphs: 0 for a glyph that is no composite, 1 + the tallest
// component's height for a composite. Heights above the bound are never stored.
constexpr uint8_t HEIGHT_UNKNOWN = 0xFD;
constexpr uint8_t HEIGHT_IN_PROGRESS = 0xFE;
constexpr uint8_t UNRESOLVABLE = 0xFF;

// The height of a composite whose components' heights are known. A component still in
// progress is one of its own ancestors: the components form a cycle.
uint8_t heightFromComponents(const std::vector<Component>& components, const std::vector<uint8_t>& heights) {
    uint8_t tallest = 0;
    for (const Component& c : components) {
        const uint8_t h = heights[c.glyphIndex];
        if (h == HEIGHT_IN_PROGRESS || h == UNRESOLVABLE) return UNRESOLVABLE;
        tallest = std::max(tallest, h);
    }
    return tallest + 1 > MAX_COMPOSITE_NESTING ? UNRESOLVABLE : static_cast<uint8_t>(tallest + 1);
}

// The nesting height of every one of `count` glyphs; damaged composites, cycles and chains
// taller than the bound are UNRESOLVABLE, and so is every composite that uses one of them.
// `composites` lists the glyphs that are composites (readable or damaged) in increasing order,
// and `describe(g)` gives the description of each. The walk keeps its own stack, so a long chain
// of components cannot exhaust the call stack.
template <class Describe>
std::vector<uint8_t> nestingHeights(size_t count, const std::vector<uint32_t>& composites, Describe describe) {
    std::vector<uint8_t> heights(count, 0);
    for (uint32_t g : composites)
        heights[g] = describe(g).kind == CompositeKind::READABLE ? HEIGHT_UNKNOWN : UNRESOLVABLE;
    struct Visit {
        size_t glyph;
        size_t nextComponent;
        const std::vector<Component>* components;
    };
    std::vector<Visit> stack;
    for (uint32_t root : composites) {
        if (heights[root] != HEIGHT_UNKNOWN) continue;
        heights[root] = HEIGHT_IN_PROGRESS;
        stack.push_back({root, 0, &describe(root).components});
        while (!stack.empty()) {
            Visit& top = stack.back();
            const std::vector<Component>& components = *top.components;
            if (top.nextComponent < components.size()) {
                const uint16_t child = components[top.nextComponent++].glyphIndex;
                if (heights[child] == HEIGHT_UNKNOWN) {
                    heights[child] = HEIGHT_IN_PROGRESS;
                    stack.push_back({child, 0, &describe(child).components});
                }
                continue;
            }
            heights[top.glyph] = heightFromComponents(components, heights);
            stack.pop_back();
        }
    }
    return heights;
}

// The composites of `composites` (increasing indices) that can be resolved, lowest nesting
// height first and by index within a height: each one comes after its components.
std::vector<uint32_t> resolvableByHeight(const std::vector<uint32_t>& composites, const std::vector<uint8_t>& heights) {
    std::vector<uint32_t> order;
    for (uint32_t g : composites)
        if (heights[g] >= 1 && heights[g] <= MAX_COMPOSITE_NESTING) order.push_back(g);
    std::stable_sort(order.begin(), order.end(), [&heights](uint32_t a, uint32_t b) { return heights[a] < heights[b]; });
    return order;
}

// A glyph's outline before rounding: coordinates in doubles, so that transforms and offsets
// of every nesting level are applied to exact values. `mirrored` records, per contour, whether
// an odd number of mirroring transforms has been applied to it.
struct OutlinePoint {
    double x = 0;
    double y = 0;
    uint8_t type = 0;
};

struct Outline {
    std::vector<std::vector<OutlinePoint>> contours;
    std::vector<bool> mirrored;
    size_t numPoints = 0;

    // Point n in the glyph's point numbering, which runs on across contours.
    const OutlinePoint* point(size_t n) const {
        for (const auto& c : contours) {
            if (n < c.size()) return &c[n];
            n -= c.size();
        }
        return nullptr;
    }
};

Outline outlineOfSimpleGlyph(const GLYPH& glyph) {
    Outline o;
    for (const CONTOUR& c : glyph.contours) {
        std::vector<OutlinePoint> points;
        points.reserve(c.points.size());
        for (const POINT& p : c.points) points.push_back({static_cast<double>(p.x), static_cast<double>(p.y), p.type});
        o.contours.push_back(std::move(points));
        o.mirrored.push_back(false);
        o.numPoints += c.points.size();
    }
    return o;
}

void translate(Outline& o, double dx, double dy) {
    for (auto& c : o.contours)
        for (OutlinePoint& p : c) {
            p.x += dx;
            p.y += dy;
        }
}

void transform(Outline& o, const Component& t) {
    const double xx = t.xx / F2DOT14_ONE, xy = t.xy / F2DOT14_ONE;
    const double yx = t.yx / F2DOT14_ONE, yy = t.yy / F2DOT14_ONE;
    for (auto& c : o.contours)
        for (OutlinePoint& p : c) {
            const double x = p.x, y = p.y;
            p.x = x * xx + y * yx;
            p.y = x * xy + y * yy;
        }
}

// Places one component's outline into its parent. Offsets are added after the transform
// unless SCALED_COMPONENT_OFFSET asks for them to be transformed too. A point-matched component
// is moved, after its transform, so that its point argument2 falls on the parent's point
// argument1 (the parent's points being those of the components placed before it).
bool placeComponent(Outline& part, const Component& c, const Outline& parent) {
    if (c.pointMatched()) {
        if (c.hasTransform) transform(part, c);
        const OutlinePoint* anchor = parent.point(static_cast<size_t>(c.argument1));
        const OutlinePoint* matched = part.point(static_cast<size_t>(c.argument2));
        if (!anchor || !matched) return false;
        translate(part, anchor->x - matched->x, anchor->y - matched->y);
    } else if (!c.hasTransform) {
        translate(part, c.argument1, c.argument2);
    } else if (c.flags & SCALED_COMPONENT_OFFSET) {
        translate(part, c.argument1, c.argument2);
        transform(part, c);
    } else {
        transform(part, c);
        translate(part, c.argument1, c.argument2);
    }
    if (c.mirrors())
        for (size_t k = 0; k < part.mirrored.size(); ++k) part.mirrored[k] = !part.mirrored[k];
    return true;
}

// The outline of a composite from its components' outlines: those of composites already
// resolved (`resolved`) and those of the simple glyphs. Fails when a component is unresolved,
// a matched point does not exist, or the result exceeds the glyph's or the font's point budget.
// `resolvedOutline(g)` answers the kept outline of composite g, or null for a glyph that is none;
// `glyphs[g]` answers the record of a component that is no composite.
template <typename Glyphs, typename ResolvedOutline>
std::optional<Outline> resolveComposite(const std::vector<Component>& components, const Glyphs& glyphs,
                                        const ResolvedOutline& resolvedOutline, size_t& fontPoints) {
    Outline whole;
    for (const Component& c : components) {
        const Outline* resolved = resolvedOutline(c.glyphIndex);
        Outline part = resolved ? *resolved : outlineOfSimpleGlyph(glyphs[c.glyphIndex]);
        if (!placeComponent(part, c, whole)) return std::nullopt;
        whole.numPoints += part.numPoints;
        if (whole.numPoints > MAX_GLYPH_POINTS || whole.contours.size() + part.contours.size() > MAX_GLYPH_CONTOURS)
            return std::nullopt;
        for (size_t k = 0; k < part.contours.size(); ++k) {
            whole.contours.push_back(std::move(part.contours[k]));
            whole.mirrored.push_back(part.mirrored[k]);
        }
    }
    if (whole.numPoints > MAX_COMPOSITE_POINTS_IN_FONT - fontPoints) return std::nullopt;
    fontPoints += whole.numPoints;
    return whole;
}

// A finished coordinate, rounded half up; a value outside 16 bits does not fit the glyph.
bool roundCoordinate(double v, int16_t& out) {
    const double r = std::floor(v + 0.5);
    if (!(r >= std::numeric_limits<int16_t>::min() && r <= std::numeric_limits<int16_t>::max())) return false;
    out = static_cast<int16_t>(r);
    return true;
}

// Gives a glyph the rounded contours of its resolved outline. A mirrored contour has its point
// order reversed (the last point first), so that outlines run clockwise and holes
// counter-clockwise as in every other glyph. Nothing is stored unless every coordinate fits.
bool storeOutline(const Outline& o, GLYPH& glyph) {
    std::vector<CONTOUR> contours(o.contours.size());
    for (size_t k = 0; k < o.contours.size(); ++k) {
        const std::vector<OutlinePoint>& source = o.contours[k];
        std::vector<POINT>& points = contours[k].points;
        points.resize(source.size());
        for (size_t j = 0; j < source.size(); ++j) {
            POINT& p = points[o.mirrored[k] ? source.size() - 1 - j : j];
            int16_t x = 0, y = 0;
            if (!roundCoordinate(source[j].x, x) || !roundCoordinate(source[j].y, y)) return false;
            p.x = x;
            p.y = y;
            p.type = source[j].type;
        }
    }
    glyph.contours = std::move(contours);
    glyph.numberOfContours = static_cast<int16_t>(glyph.contours.size());
    return true;
}

// Resolves every readable composite into contours, lowest nesting height first, so that each
// composite's components are resolved before it. A composite that cannot be resolved keeps
// its header alone, as does every composite that uses it. The unrounded outline of a resolved
// composite is kept only while a later composite may use it as a component.
void resolveComposites(std::vector<GLYPH>& glyphs, const std::vector<CompositeDescription>& descriptions) {
    std::vector<uint32_t> composites;
    for (uint32_t g = 0; g < descriptions.size(); ++g)
        if (descriptions[g].kind != CompositeKind::NONE) composites.push_back(g);
    const std::vector<uint8_t> heights = nestingHeights(
        descriptions.size(), composites, [&descriptions](uint32_t g) -> const CompositeDescription& { return descriptions[g]; });
    std::vector<bool> usedAsComponent(glyphs.size(), false);
    for (const CompositeDescription& d : descriptions)
        for (const Component& c : d.components) usedAsComponent[c.glyphIndex] = true;
    std::vector<std::optional<Outline>> resolved(glyphs.size());
    size_t fontPoints = 0;
    for (uint32_t g : resolvableByHeight(composites, heights)) {
        // A component that is composite is resolved already, or could not be.
        const bool componentsResolved =
            std::all_of(descriptions[g].components.begin(), descriptions[g].components.end(),
                        [&](const Component& c) { return heights[c.glyphIndex] == 0 || resolved[c.glyphIndex]; });
        if (!componentsResolved) continue;
        resolved[g] = resolveComposite(
            descriptions[g].components, glyphs,
            [&resolved](uint16_t c) { return resolved[c] ? &*resolved[c] : nullptr; }, fontPoints);
        if (resolved[g] && (!storeOutline(*resolved[g], glyphs[g]) || !usedAsComponent[g])) resolved[g].reset();
    }
}

// ---- Decoding one glyph at a time ----------------------------------------------------------

}  // namespace

// What a font read by the reader itself keeps to decode its glyphs later: the file image (kept
// alive by `owner`), where loca, glyf and hmtx lie in it, and the state of composite resolution.
class GlyphDecoder {
public:
    std::shared_ptr<const void> owner;
    ByteImage image;
    // The glyph locations as the loca step read them: numGlyphs + 1 offsets into glyf, of which
    // only those read from stored bytes are held; every one after them is `unstoredLocation`.
    std::vector<uint32_t> locations;
    uint32_t unstoredLocation = 0;
    uint64_t glyfOffset = 0;
    uint64_t glyfLength = 0;
    uint64_t hmtxOffset = 0;
    uint64_t hmtxLength = 0;
    uint16_t numGlyphs = 0;
    uint16_t numberOfHMetrics = 0;

    // Taken at the first composite looked up: every glyph's composite description, the nesting
    // heights, which composites serve as components, and whether the font-wide budget of
    // resolved composite points could ever refuse a composite.
    bool censusTaken = false;
    bool budgetMayBind = false;
    // The description of every composite glyph, by increasing glyph index.
    std::vector<std::pair<uint16_t, CompositeDescription>> composites;
    std::vector<uint8_t> heights;
    std::vector<bool> usedAsComponent;
    // Per composite: whether it was resolved into contours; and the unrounded outlines of those
    // resolved that serve as components of others.
    std::vector<uint8_t> outcome;
    std::map<uint16_t, Outline> outlines;
    size_t compositePoints = 0;
    GlyphScratch scratch;
};

namespace {

constexpr uint8_t OUTCOME_PENDING = 0;
constexpr uint8_t OUTCOME_RESOLVED = 1;
constexpr uint8_t OUTCOME_FAILED = 2;

// Where composite g lies in the census's list (g must be a composite).
size_t compositePosition(const GlyphDecoder& d, uint32_t g) {
    const auto at = std::lower_bound(d.composites.begin(), d.composites.end(), g,
                                     [](const std::pair<uint16_t, CompositeDescription>& c, uint32_t glyph) { return c.first < glyph; });
    return static_cast<size_t>(at - d.composites.begin());
}

const CompositeDescription& describedComposite(const GlyphDecoder& d, uint32_t g) {
    return d.composites[compositePosition(d, g)].second;
}

uint32_t locationOf(const GlyphDecoder& d, uint32_t g) {
    if (g < d.locations.size()) return d.locations[g];
    return g <= d.numGlyphs ? d.unstoredLocation : 0;
}

// The bytes of glyph g's description. Locations out of order or past the table leave the
// glyph's extent unknown: its header is read where the table holds it, its outline is not.
Cursor glyphData(const GlyphDecoder& d, uint32_t g, bool& empty, bool& extentKnown) {
    const uint32_t start = locationOf(d, g);
    const uint32_t end = locationOf(d, g + 1);
    empty = start == end;  // an empty glyph, such as a space
    extentKnown = start < end && end <= d.glyfLength;
    return Cursor(d.image, d.glyfOffset, d.glyfLength).range(start, extentKnown ? end - start : d.glyfLength);
}

// Decodes glyph g's header and, for a simple glyph, its outline; a composite's components go to
// `composite`. A glyph whose description is damaged keeps its header and has no contours; a
// damaged composite also leaves every composite that uses it without contours.
void decodeGlyph(const GlyphDecoder& d, uint32_t g, GLYPH& glyph, CompositeDescription& composite,
                 GlyphScratch& scratch) {
    bool empty = false, extentKnown = false;
    Cursor data = glyphData(d, g, empty, extentKnown);
    if (empty) return;
    const int16_t numberOfContours = data.s16();
    glyph.xMin = data.s16();
    glyph.yMin = data.s16();
    glyph.xMax = data.s16();
    glyph.yMax = data.s16();
    if (numberOfContours < 0) {
        const bool readable = data.ok() && extentKnown && decodeComponents(data, d.numGlyphs, composite.components);
        composite.kind = readable ? CompositeKind::READABLE : CompositeKind::DAMAGED;
        if (!readable) composite.components.clear();
        return;
    }
    if (!data.ok() || !extentKnown) return;
    if (numberOfContours > 0 && decodeSimpleGlyph(data, numberOfContours, glyph, scratch)) accumulateDeltas(glyph);
}

// Glyph g's horizontal metrics. The glyphs past the last full entry share its advance width
// (none: 0) and have their left side bearings in the array after the full entries. Metrics
// that lie past the end of the table read as 0.
void applyMetrics(const GlyphDecoder& d, uint32_t g, GLYPH& glyph) {
    Cursor hmtx(d.image, d.hmtxOffset, d.hmtxLength);
    const uint16_t full = std::min(d.numberOfHMetrics, d.numGlyphs);
    uint16_t advanceWidth = 0;
    int16_t leftSideBearing = 0;
    if (g < full) {
        if (hmtx.seek(4 * uint64_t{g})) advanceWidth = hmtx.u16();
        leftSideBearing = hmtx.s16();
    } else {
        if (d.numberOfHMetrics > 0 && hmtx.seek(4 * (uint64_t{d.numberOfHMetrics} - 1))) advanceWidth = hmtx.u16();
        if (hmtx.seek(4 * uint64_t{d.numberOfHMetrics} + 2 * (uint64_t{g} - d.numberOfHMetrics)))
            leftSideBearing = hmtx.s16();
    }
    glyph.advanceWidth = advanceWidth;
    glyph.leftSideBearing = leftSideBearing;
    const int rsb = int{advanceWidth} - leftSideBearing - glyph.xMax + glyph.xMin;
    glyph.rightSideBearing = static_cast<int16_t>(static_cast<uint16_t>(rsb));
}

// Every glyph of the font in one pass: the simple glyphs, then the composites resolved from
// them, lowest nesting height first, then the metrics.
std::vector<GLYPH> decodeAll(const GlyphDecoder& d) {
    std::vector<GLYPH> glyphs(d.numGlyphs);
    std::vector<CompositeDescription> composites(d.numGlyphs);
    GlyphScratch scratch;
    for (uint32_t g = 0; g < d.numGlyphs; ++g) decodeGlyph(d, g, glyphs[g], composites[g], scratch);
    // USE_MY_METRICS needs nothing here: every glyph's metrics come from hmtx, which holds the
    // component's values already.
    resolveComposites(glyphs, composites);
    for (uint32_t g = 0; g < d.numGlyphs; ++g) applyMetrics(d, g, glyphs[g]);
    return glyphs;
}

// The whole-font pass for the composites, after the census: every composite gets the record
// decodeAll gives it, and besides them only the glyphs they use as components are decoded (the
// other glyphs' records do not depend on the pass). The glyphs decoded are listed in increasing
// order in `decided`, and the pass holds them alone: the record of decided[k] is the k-th one
// returned. Renumbering keeps the order of the glyphs, so the composites are resolved in the
// order, and so within the budget, of the pass over every glyph.
std::vector<GLYPH> decodeComposites(const GlyphDecoder& d, std::vector<uint32_t>& decided) {
    decided.clear();
    for (const auto& composite : d.composites) {
        decided.push_back(composite.first);
        for (const Component& c : composite.second.components) decided.push_back(c.glyphIndex);
    }
    std::sort(decided.begin(), decided.end());
    decided.erase(std::unique(decided.begin(), decided.end()), decided.end());
    std::vector<GLYPH> glyphs(decided.size());
    std::vector<CompositeDescription> composites(decided.size());
    GlyphScratch scratch;
    for (size_t k = 0; k < decided.size(); ++k) {
        decodeGlyph(d, decided[k], glyphs[k], composites[k], scratch);
        // The components are those the census read, all of them decided.
        for (Component& c : composites[k].components)
            c.glyphIndex = static_cast<uint16_t>(std::lower_bound(decided.begin(), decided.end(), c.glyphIndex) - decided.begin());
    }
    resolveComposites(glyphs, composites);
    for (size_t k = 0; k < decided.size(); ++k) applyMetrics(d, decided[k], glyphs[k]);
    return glyphs;
}

// The most points a glyph that is no composite can hold: its last end point + 1; 0 for an empty
// glyph or one whose header or end points cannot be read.
uint64_t simpleGlyphBound(const GlyphDecoder& d, uint32_t g) {
    bool empty = false, extentKnown = false;
    Cursor data = glyphData(d, g, empty, extentKnown);
    if (empty) return 0;
    const int16_t numberOfContours = data.s16();
    data.skip(8);  // the box
    if (numberOfContours <= 0 || !data.ok() || !extentKnown) return 0;
    const uint16_t lastEndPoint = data.u16At(10 + 2 * (uint64_t(numberOfContours) - 1));
    return data.ok() ? uint64_t{lastEndPoint} + 1 : 0;
}

// Reads every glyph's composite description, without decoding any outline, and bounds the
// points that resolving every composite of the font could take: a simple glyph holds at most
// its last end point + 1 points, a composite at most the sum of its components' bounds and
// never more than a glyph can number. While that bound stays within the font-wide budget, the
// budget refuses no composite, whatever order composites are resolved in; then each composite
// can be resolved on its own, with the result the whole-font pass gives it.
void takeCensus(GlyphDecoder& d) {
    d.censusTaken = true;
    d.composites.clear();
    std::vector<uint32_t> listed;  // the composites, in increasing order
    // Fonts that claim many glyphs are mostly empty ones: those are passed over by the locations
    // alone. A glyph past the stored locations starts and ends at the same unstored one: it is
    // empty, and so is every glyph after it.
    const uint32_t* location = d.locations.data();
    const size_t stored = d.locations.size();
    for (uint32_t g = 0; g < d.numGlyphs && g < stored; ++g) {
        if (g + 1 < stored ? location[g] == location[g + 1] : location[g] == d.unstoredLocation) continue;
        bool empty = false, extentKnown = false;
        Cursor data = glyphData(d, g, empty, extentKnown);
        if (empty) continue;
        const int16_t numberOfContours = data.s16();
        data.skip(8);  // the box
        if (numberOfContours >= 0) continue;
        d.composites.emplace_back(static_cast<uint16_t>(g), CompositeDescription());
        CompositeDescription& composite = d.composites.back().second;
        const bool readable = data.ok() && extentKnown && decodeComponents(data, d.numGlyphs, composite.components);
        composite.kind = readable ? CompositeKind::READABLE : CompositeKind::DAMAGED;
        if (!readable) composite.components.clear();
        listed.push_back(g);
    }
    d.heights = nestingHeights(d.numGlyphs, listed,
                               [&d](uint32_t g) -> const CompositeDescription& { return describedComposite(d, g); });
    d.usedAsComponent.assign(d.numGlyphs, false);
    for (const auto& composite : d.composites)
        for (const Component& c : composite.second.components) d.usedAsComponent[c.glyphIndex] = true;
    // Each composite's components have their bounds before it (a composite that uses an
    // unresolvable one is unresolvable).
    std::vector<uint64_t> bound(d.composites.size(), 0);  // by position in the census's list
    uint64_t total = 0;
    for (uint32_t g : resolvableByHeight(listed, d.heights)) {
        uint64_t sum = 0;
        const size_t at = compositePosition(d, g);
        for (const Component& c : d.composites[at].second.components)
            sum += d.heights[c.glyphIndex] == 0 ? simpleGlyphBound(d, c.glyphIndex) : bound[compositePosition(d, c.glyphIndex)];
        bound[at] = std::min<uint64_t>(sum, MAX_GLYPH_POINTS);
        total += bound[at];
    }
    d.budgetMayBind = total > MAX_COMPOSITE_POINTS_IN_FONT;
    d.outcome.assign(d.numGlyphs, OUTCOME_PENDING);
}

}  // namespace

// ---- The glyph table -------------------------------------------------------------------------

namespace {

// Records are allocated for this many consecutive glyphs at a time (a page of about 2.5 kB):
// the glyphs a text uses lie close together in most fonts, and a font that claims 65535 glyphs
// needs a list of only 1024 page pointers.
constexpr size_t GLYPH_PAGE_SIZE = 64;

}  // namespace

// The records of GLYPH_PAGE_SIZE consecutive glyphs, and which of them are decoded.
class GlyphPage {
public:
    std::array<GLYPH, GLYPH_PAGE_SIZE> records;
    std::array<uint8_t, GLYPH_PAGE_SIZE> decoded{};
};

namespace {

std::vector<std::unique_ptr<GlyphPage>> copyPages(const std::vector<std::unique_ptr<GlyphPage>>& pages) {
    std::vector<std::unique_ptr<GlyphPage>> copy(pages.size());
    for (size_t p = 0; p < pages.size(); ++p)
        if (pages[p]) copy[p] = std::make_unique<GlyphPage>(*pages[p]);
    return copy;
}

}  // namespace

GlyphTable::GlyphTable() = default;

GlyphTable::GlyphTable(const GlyphTable& other)
    : records(other.records), pages(copyPages(other.pages)),
      decoder(other.decoder ? std::make_unique<GlyphDecoder>(*other.decoder) : nullptr) {}

GlyphTable::GlyphTable(GlyphTable&&) noexcept = default;

GlyphTable& GlyphTable::operator=(const GlyphTable& other) {
    if (this != &other) {
        records = other.records;
        pages = copyPages(other.pages);
        decoder = other.decoder ? std::make_unique<GlyphDecoder>(*other.decoder) : nullptr;
    }
    return *this;
}

GlyphTable& GlyphTable::operator=(GlyphTable&&) noexcept = default;

GlyphTable::~GlyphTable() = default;

GlyphTable& GlyphTable::operator=(std::vector<GLYPH> plain) {
    decoder.reset();
    pages.clear();
    records = std::move(plain);
    return *this;
}

GlyphTable& GlyphTable::operator=(std::initializer_list<GLYPH> plain) { return *this = std::vector<GLYPH>(plain); }

size_t GlyphTable::size() const { return decoder ? decoder->numGlyphs : records.size(); }

const GLYPH& GlyphTable::operator[](size_t glyph) const { return decoder ? ensure(glyph) : records[glyph]; }

GLYPH& GlyphTable::operator[](size_t glyph) { return decoder ? ensure(glyph) : records[glyph]; }

void GlyphTable::push_back(const GLYPH& glyph) {
    if (decoder) {
        std::vector<GLYPH> every(decoder->numGlyphs);
        for (size_t g = 0; g < every.size(); ++g) every[g] = ensure(g);
        *this = std::move(every);
    }
    records.push_back(glyph);
}

size_t GlyphTable::decodedCount() const {
    if (!decoder) return records.size();
    size_t count = 0;
    for (const auto& page : pages)
        if (page) count += static_cast<size_t>(std::count(page->decoded.begin(), page->decoded.end(), uint8_t{1}));
    return count;
}

std::vector<GLYPH> GlyphTable::decodeEveryGlyph() const { return decoder ? decodeAll(*decoder) : records; }

namespace {

// The page slot of `glyph` in a table of `count` glyphs: the record and its decoded flag. The
// list of pages is sized at the first lookup and the pages never move, so references to
// records stay valid.
GLYPH& slotOf(std::vector<std::unique_ptr<GlyphPage>>& pages, size_t count, size_t glyph, uint8_t*& decoded) {
    if (pages.empty()) pages.resize((count + GLYPH_PAGE_SIZE - 1) / GLYPH_PAGE_SIZE);
    std::unique_ptr<GlyphPage>& page = pages[glyph / GLYPH_PAGE_SIZE];
    if (!page) page = std::make_unique<GlyphPage>();
    decoded = &page->decoded[glyph % GLYPH_PAGE_SIZE];
    return page->records[glyph % GLYPH_PAGE_SIZE];
}

// When the budget may refuse composites, as the whole-font pass meets them: that pass decides
// every composite still waiting, and the components it decodes on the way (records already
// decoded are simple glyphs or damaged composites, the same in both). `glyph` is the composite
// being looked up, marked decoded already. No record moves, so references to records stay valid.
void decideEveryComposite(const GlyphTable& table, size_t glyph) {
    const GlyphDecoder& d = *table.decoder;
    std::vector<uint32_t> decided;
    std::vector<GLYPH> every = decodeComposites(d, decided);
    for (size_t k = 0; k < decided.size(); ++k) {
        uint8_t* decoded = nullptr;
        GLYPH& record = slotOf(table.pages, d.numGlyphs, decided[k], decoded);
        if (*decoded && decided[k] != glyph) continue;
        record = std::move(every[k]);
        *decoded = 1;
    }
}

// A composite on its own: its components first (composites among them resolve the same way;
// their nesting height is below its own, so the recursion is at most as deep as the nesting
// bound), then the composite from their outlines.
void resolveOnItsOwn(const GlyphTable& table, uint16_t g, GLYPH& record) {
    GlyphDecoder& d = *table.decoder;
    if (d.heights[g] == UNRESOLVABLE) {
        d.outcome[g] = OUTCOME_FAILED;
        return;
    }
    const std::vector<Component>& components = describedComposite(d, g).components;
    for (const Component& c : components) table.ensure(c.glyphIndex);
    for (const Component& c : components) {
        if (d.heights[c.glyphIndex] != 0 && d.outcome[c.glyphIndex] != OUTCOME_RESOLVED) {
            d.outcome[g] = OUTCOME_FAILED;
            return;
        }
    }
    std::optional<Outline> whole = resolveComposite(
        components, table,
        [&d](uint16_t c) {
            const auto kept = d.outlines.find(c);
            return kept == d.outlines.end() ? nullptr : &kept->second;
        },
        d.compositePoints);
    if (!whole || !storeOutline(*whole, record)) {
        d.outcome[g] = OUTCOME_FAILED;
        return;
    }
    d.outcome[g] = OUTCOME_RESOLVED;
    if (d.usedAsComponent[g]) d.outlines.emplace(g, std::move(*whole));
}

}  // namespace

GLYPH& GlyphTable::ensure(size_t glyph) const {
    GlyphDecoder& d = *decoder;
    uint8_t* decoded = nullptr;
    GLYPH& record = slotOf(pages, d.numGlyphs, glyph, decoded);
    if (*decoded) return record;
    *decoded = 1;
    const auto g = static_cast<uint16_t>(glyph);
    CompositeDescription composite;
    decodeGlyph(d, g, record, composite, d.scratch);
    applyMetrics(d, g, record);
    // A damaged composite keeps its header alone whatever the others are: it needs no census.
    if (composite.kind != CompositeKind::READABLE) return record;
    if (!d.censusTaken) takeCensus(d);
    if (d.budgetMayBind)
        decideEveryComposite(*this, glyph);
    else
        resolveOnItsOwn(*this, g, record);
    return record;
}

namespace {

// ---- Character map lookups ---------------------------------------------------------------------

constexpr uint16_t SYMBOL_MAP_OFFSET = 0xF000;

// Format 6: one glyph index for each code of the range that starts at firstCode (offset 6) and
// holds entryCount (offset 8) codes; codes outside it are unmapped.
uint16_t trimmedTableGlyphIndex(Cursor& map, uint16_t code) {
    const uint16_t firstCode = map.u16At(6);
    const uint16_t entryCount = map.u16();
    if (!map.ok() || code < firstCode || code - firstCode >= entryCount) return 0;
    const uint16_t glyph = map.u16At(10 + 2 * uint64_t{uint16_t(code - firstCode)});
    return map.ok() ? glyph : 0;
}

// Format 4: the first segment whose end code is not below the code maps it, by delta or through
// the glyph index array. A field outside the kept subtable leaves the code unmapped.
uint16_t segmentGlyphIndex(Cursor& map, uint16_t code) {
    const uint64_t segments = map.u16At(6) >> 1;
    uint64_t s = 0;
    for (; s < segments; ++s) {
        const uint16_t endCode = map.u16At(14 + 2 * s);
        if (!map.ok()) return 0;
        if (endCode >= code) break;
    }
    if (s == segments) return 0;
    const uint16_t startCode = map.u16At(16 + 2 * segments + 2 * s);
    const uint16_t idDelta = map.u16At(16 + 4 * segments + 2 * s);
    const uint64_t rangeOffsetField = 16 + 6 * segments + 2 * s;
    const uint16_t idRangeOffset = map.u16At(rangeOffsetField);
    if (!map.ok() || startCode > code) return 0;
    if (idRangeOffset == 0) return static_cast<uint16_t>(code + idDelta);
    const uint16_t glyph = map.u16At(rangeOffsetField + idRangeOffset + 2 * uint64_t{uint16_t(code - startCode)});
    if (!map.ok() || glyph == 0) return 0;
    return static_cast<uint16_t>(glyph + idDelta);
}

// The sort key of a kerning pair.
uint32_t pairKey(uint16_t left, uint16_t right) { return (uint32_t{left} << 16) | right; }

constexpr uint8_t KERN_MINIMUM_VALUES = 0x02;
constexpr uint64_t KERN_PAIRS_START = 18;
constexpr uint64_t KERN_PAIR_SIZE = 6;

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

TTFont::TTFont(const std::string& fileName, const std::string& fontPath, uint16_t platform, uint16_t encoding,
               uint16_t language, const FontFace& chosen)
    : platformID(platform), encodingID(encoding), languageID(language), face(chosen) {
    load(&fileName, &fontPath);
}

TTFont::TTFont(std::vector<uint8_t> fileImage, uint16_t platform, uint16_t encoding, uint16_t language)
    : platformID(platform), encodingID(encoding), languageID(language), fontData(std::move(fileImage)) {
    load(nullptr, nullptr);
}

TTFont::TTFont(std::vector<uint8_t> fileImage, uint16_t platform, uint16_t encoding, uint16_t language,
               const FontFace& chosen)
    : platformID(platform), encodingID(encoding), languageID(language), face(chosen), fontData(std::move(fileImage)) {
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
        // The order carries dependencies: the outline source before loca and glyf, head and
        // maxp before loca, loca before glyf, and glyf and hhea before hmtx, which completes the
        // glyph records.
        void (TTFont::*const steps[])() = {
            &TTFont::chooseOutlineSource,
            &TTFont::processFontHeaderTable,       &TTFont::processMaximumProfileTable,
            &TTFont::processNamingTable,           &TTFont::processIndexToLocationTable,
            &TTFont::processCharacterMappingTable, &TTFont::processGlyphDataTable,
            &TTFont::processHorizontalHeaderTable, &TTFont::processHorizontalMetricsTable,
        };
        for (auto step : steps) {
            if (status != ERR_NONE) break;
            (this->*step)();
        }
    } catch (const std::bad_alloc&) {
        status = ERR_OUT_OF_MEMORY;
    }
    if (status == ERR_NONE) {
        // Kerning is optional: whatever becomes of it, the font is loaded.
        processKerningTable();
        status = ERR_NONE;
    }
    // The glyph decoder keeps the image (a mapped file, or the bytes given); nothing else needs it.
    if (status == ERR_NONE && glyphs.decoder) {
        GlyphDecoder& decoder = *glyphs.decoder;
        const uint64_t stored = heldSize();
        if (mapping) {
            decoder.image = ByteImage{mapping->bytes, stored, std::max(fontDataSize, stored)};
            decoder.owner = mapping;
        } else {
            auto kept = std::make_shared<const std::vector<uint8_t>>(std::move(fontData));
            decoder.image = ByteImage{kept->data(), stored, std::max(fontDataSize, stored)};
            decoder.owner = std::move(kept);
        }
    } else if (glyphs.decoder) {
        glyphs = GlyphTable();
    }
    mapping.reset();
    mappedStored = 0;
    fontData.clear();
    fontData.shrink_to_fit();
    fontDataSize = 0;
}

// ---- The file image and its directory --------------------------------------------------------

namespace {

// A collection's header: tag, version, number of faces, then one offset per face.
constexpr uint64_t COLLECTION_HEADER_SIZE = 12;

// What a file that is no TrueType or OpenType font is, told by its first bytes; empty when it
// is none of the kinds known here.
std::string nonFontKind(const ByteImage& image) {
    auto startsWith = [&image](const char* text) {
        for (uint64_t i = 0; text[i] != '\0'; ++i)
            if (image.at(i) != static_cast<uint8_t>(text[i])) return false;
        return true;
    };
    if (startsWith("%!PS-AdobeFont") || startsWith("%!FontType1")) return "a PostScript Type 1 font (PFA)";
    if (image.at(0) == 0x80 && image.at(1) == 0x01) return "a PostScript Type 1 font (PFB)";
    if (startsWith("wOFF")) return "a WOFF web font";
    if (startsWith("wOF2")) return "a WOFF2 web font";
    if (startsWith("STARTFONT")) return "a BDF bitmap font";
    if (startsWith("\x01" "fcp")) return "a PCF bitmap font";
    if (image.at(0) == 0x1F && image.at(1) == 0x8B) return "a gzip-compressed file";
    return "";
}

}  // namespace

void TTFont::readFontData(const std::string& fileName, const std::string& fontPath) {
    OpenedFile file = openOnFontPath(fileName, fontPath, filePath);
    if (!file.opened()) {
        status = ERR_OPEN_FAILED;
        return;
    }
    mapping = file.mapping;
    mappedStored = 0;
    // Reads the file up to `limit` bytes: a mapped file only counts them as read.
    auto readTo = [&](uint64_t limit) {
        if (file.mapping) {
            mappedStored = std::max(mappedStored, std::min(limit, file.mapping->size));
        } else {
            readUpTo(file.stream.get(), fontData, limit);
        }
    };
    auto imageSized = [this](uint64_t size) {
        return ByteImage{heldBytes(), heldSize(), std::max(size, heldSize())};
    };

    // The offset table and the directory first: they say how much of the file can matter. The
    // file is read up to the end of the farthest table decoded (a file whose tables lie apart
    // loads); the bytes it lacks up to the packed size read as 0xFF without being stored.
    // A collection's header comes first and points to the face's offset table.
    fontData.clear();
    readTo(OFFSET_TABLE_SIZE);
    const ByteImage header = imageSized(OFFSET_TABLE_SIZE);
    Cursor collection(header, 0, COLLECTION_HEADER_SIZE);
    if (collection.u32() == TAG_TTCF) {
        collection.seek(8);
        const uint32_t faces = collection.u32();
        readTo(COLLECTION_HEADER_SIZE + 4 * uint64_t{std::min(faces, face.index + 1)});
    }
    locateFace();
    if (status != ERR_NONE) return;
    readTo(faceOffset + OFFSET_TABLE_SIZE);
    const ByteImage offsetTable = imageSized(faceOffset + OFFSET_TABLE_SIZE);
    const auto tables = static_cast<uint16_t>((offsetTable.at(faceOffset + 4) << 8) | offsetTable.at(faceOffset + 5));
    const uint64_t directoryEnd = faceOffset + OFFSET_TABLE_SIZE + DIRECTORY_ENTRY_SIZE * tables;
    readTo(directoryEnd);
    const DirectoryExtent extent = measureDirectory(imageSized(0), faceOffset);
    readTo(std::max(directoryEnd, extent.farthestEnd));
    measureFontData();
}

const uint8_t* TTFont::heldBytes() const { return mapping ? mapping->bytes : fontData.data(); }

uint64_t TTFont::heldSize() const { return mapping ? mappedStored : fontData.size(); }

void TTFont::locateFace() {
    status = ERR_NONE;
    const ByteImage image{heldBytes(), heldSize(), heldSize()};
    Cursor header(image, 0, std::max<uint64_t>(image.size, COLLECTION_HEADER_SIZE));
    if (header.u32() != TAG_TTCF) {
        faceOffset = 0;
        numFaces = 1;
        const std::string kind = nonFontKind(image);
        if (!kind.empty()) {
            statusText = kind;
            status = ERR_NOT_SFNT;
        } else if (face.index > 0) {
            status = ERR_NO_SUCH_FACE;
        }
        return;
    }
    header.seek(8);
    numFaces = header.u32();
    if (face.index >= numFaces) {
        status = ERR_NO_SUCH_FACE;
        return;
    }
    faceOffset = Cursor(image, COLLECTION_HEADER_SIZE + 4 * uint64_t{face.index}, 4).u32();
}

void TTFont::measureFontData() {
    locateFace();
    if (status != ERR_NONE) return;
    const DirectoryExtent extent = measureDirectory(ByteImage{heldBytes(), heldSize(), heldSize()}, faceOffset);
    numTables = extent.numTables;
    fontDataSize = std::max<uint64_t>(extent.packedSize, heldSize());
    status = ERR_NONE;
}

void TTFont::getTableDirEntry(uint32_t tableTag, uint32_t& tableChecksum, uint32_t& tableOffset,
                              uint32_t& tableLength) {
    Cursor directory(ByteImage{heldBytes(), heldSize(), std::max(fontDataSize, heldSize())}, faceOffset, OFFSET_TABLE_SIZE + DIRECTORY_ENTRY_SIZE * numTables);
    // Entries past the bytes held read as 0xFF, a tag no table asked for has.
    const uint64_t held = heldSize();
    for (uint16_t i = 0; i < numTables; ++i) {
        if (faceOffset + OFFSET_TABLE_SIZE + DIRECTORY_ENTRY_SIZE * i >= held && tableTag != 0xFFFFFFFF) break;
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

bool TTFont::findFixedTable(uint32_t tableTag, uint32_t sizeRead, uint32_t& tableOffset,
                            uint32_t& tableLength) {
    if (!findTable(tableTag, tableOffset, tableLength)) return false;
    if (tableLength >= sizeRead) return true;
    status = ERR_BAD_FONT;
    return false;
}

bool TTFont::hasTable(uint32_t tableTag) {
    const uint16_t kept = status;
    uint32_t checksum = 0, offset = 0, length = 0;
    getTableDirEntry(tableTag, checksum, offset, length);
    const bool present = status == ERR_NONE;
    status = kept;
    return present;
}

// ---- The outline source ----------------------------------------------------------------------

void TTFont::chooseOutlineSource() {
    const bool trueType = hasTable(TAG_GLYF);
    const bool postScript = hasTable(TAG_CFF) || hasTable(TAG_CFF2);
    const bool bitmaps = hasTable(makeTag("CBDT")) || hasTable(makeTag("sbix")) || hasTable(makeTag("EBDT"));
    const bool varied = !face.variation.empty() || !face.instance.empty();
    // A font that maps characters but has no outline table at all draws nothing; a TrueType
    // font that lost its glyf table but kept loca is a damaged one, reported as such later.
    if (!trueType && !postScript && (bitmaps || (hasTable(TAG_CMAP) && !hasTable(TAG_LOCA)))) {
        statusText = bitmaps ? "(it holds bitmap or colour glyphs only)" : "(it has no glyf, CFF or CFF2 table)";
        status = ERR_NO_OUTLINES;
        return;
    }
    // TrueType outlines at their default settings are the font's own glyph data.
    if (!varied && (trueType || !postScript)) return;
    auto font = filePath.empty() ? std::make_shared<HarfBuzzFont>(fontData, face.index)
                                 : std::make_shared<HarfBuzzFont>(filePath, face.index);
    if (!font->loaded) {
        status = ERR_BAD_FONT;
        return;
    }
    if (varied && !hasTable(TAG_FVAR)) {
        statusText = "The font has no variation axes.";
        status = ERR_BAD_VARIATION;
        return;
    }
    std::string problem;
    if (!face.instance.empty() && !font->SetNamedInstance(face.instance, problem)) {
        statusText = problem + "\nIts named instances are:\n" + font->InstancesText("  ");
        status = ERR_BAD_VARIATION;
        return;
    }
    if (!face.variation.empty() && !font->SetVariations(face.variation, problem)) {
        statusText = problem + "\nIts axes are:\n" + font->AxesText("  ");
        status = ERR_BAD_VARIATION;
        return;
    }
    harfBuzz = std::move(font);
}

// ---- Font-wide tables ------------------------------------------------------------------------

void TTFont::processFontHeaderTable() {
    uint32_t offset = 0, length = 0;
    if (!findFixedTable(TAG_HEAD, HEAD_SIZE_READ, offset, length)) return;
    Cursor head(ByteImage{heldBytes(), heldSize(), std::max(fontDataSize, heldSize())}, offset, length);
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
    if (!findFixedTable(TAG_MAXP, MAXP_SIZE_READ, offset, length)) return;
    Cursor maxp(ByteImage{heldBytes(), heldSize(), std::max(fontDataSize, heldSize())}, offset, length);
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
    Cursor name(ByteImage{heldBytes(), heldSize(), std::max(fontDataSize, heldSize())}, offset, length);
    const uint16_t count = name.u16At(2);
    const uint16_t storage = name.u16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint64_t record = 6 + 12 * uint64_t{i};
        if (!name.holds(record, 12)) break;  // the records that remain lie outside the table
        // Records past the stored bytes read as 0xFF: name ID 0xFFFF, which nothing keeps.
        if (offset + record >= heldSize()) break;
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
    if (harfBuzz) return;  // the outlines are drawn, not decoded
    uint32_t offset = 0, length = 0;
    if (!findTable(TAG_LOCA, offset, length)) return;
    const uint64_t entries = uint64_t{numGlyphs} + 1;
    const bool longOffsets = indexToLocFormat != 0;
    if (length < entries * (longOffsets ? 4 : 2)) {
        status = ERR_BAD_FONT;
        return;
    }
    Cursor loca(ByteImage{heldBytes(), heldSize(), std::max(fontDataSize, heldSize())}, offset, length);
    // The entries that lie past the stored bytes all read as 0xFF bytes.
    glyphLocations.assign(entries, longOffsets ? 0xFFFFFFFF : uint32_t{0xFFFF} * 2);
    const uint64_t entrySize = longOffsets ? 4 : 2;
    uint64_t stored = 0;
    for (; stored < entries && offset + stored * entrySize < heldSize(); ++stored)
        glyphLocations[stored] = longOffsets ? loca.u32() : uint32_t{loca.u16()} * 2;
    storedLocations = static_cast<size_t>(stored);
    status = ERR_NONE;
}

void TTFont::processHorizontalHeaderTable() {
    uint32_t offset = 0, length = 0;
    if (!findFixedTable(TAG_HHEA, HHEA_SIZE_READ, offset, length)) return;
    Cursor hhea(ByteImage{heldBytes(), heldSize(), std::max(fontDataSize, heldSize())}, offset, length);
    ascender = hhea.s16At(4);
    descender = hhea.s16();
    lineGap = hhea.s16();
    numberOfHMetrics = hhea.u16At(34);
    status = ERR_NONE;
}

void TTFont::processHorizontalMetricsTable() {
    uint32_t offset = 0, length = 0;
    if (!findTable(TAG_HMTX, offset, length)) return;
    if (glyphs.decoder) {
        // The glyph decoder reads each glyph's metrics with its outline.
        glyphs.decoder->hmtxOffset = offset;
        glyphs.decoder->hmtxLength = length;
        glyphs.decoder->numberOfHMetrics = numberOfHMetrics;
        status = ERR_NONE;
        return;
    }
    // Metrics go into the glyph records; every glyph has one.
    std::vector<GLYPH>& records = glyphs.records;
    records.resize(numGlyphs);
    Cursor hmtx(ByteImage{heldBytes(), heldSize(), std::max(fontDataSize, heldSize())}, offset, length);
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
        setMetrics(records[g], advanceWidth, hmtx.s16());
    }
    // The remaining glyphs share the last full entry's advance width (none: 0).
    if (numberOfHMetrics < numGlyphs) {
        const uint16_t lastAdvance = numberOfHMetrics > 0 ? records[numberOfHMetrics - 1].advanceWidth : 0;
        for (uint32_t g = numberOfHMetrics; g < numGlyphs; ++g) setMetrics(records[g], lastAdvance, hmtx.s16());
    }
    // At variation settings the stored metrics are those of the default instance.
    if (harfBuzz && (!face.variation.empty() || !face.instance.empty())) FillGlyphMetrics(*harfBuzz, records);
    status = ERR_NONE;
}

// ---- Character mapping, glyph outlines, kerning -----------------------------------------------

void TTFont::processCharacterMappingTable() {
    uint32_t offset = 0, length = 0;
    if (!findTable(TAG_CMAP, offset, length)) return;
    Cursor cmap(ByteImage{heldBytes(), heldSize(), std::max(fontDataSize, heldSize())}, offset, length);
    const uint16_t records = cmap.u16At(2);
    std::optional<uint32_t> subtable;
    // A symbol font's only Microsoft map is the symbol map (3, 0); it stands in for (3, 1).
    std::optional<uint32_t> symbolSubtable;
    const bool unicodeWanted = platformID == 3 && encodingID == 1;
    for (uint16_t i = 0; i < records && !subtable; ++i) {
        const uint64_t record = 4 + 8 * uint64_t{i};
        if (!cmap.holds(record, 8)) break;  // the records that remain lie outside the table
        cmap.seek(record);
        const uint16_t platform = cmap.u16();
        const uint16_t encoding = cmap.u16();
        const uint32_t at = cmap.u32();
        // A subtable whose header lies outside the table is passed over.
        if (platform == platformID && encoding == encodingID && cmap.holds(at, 4)) subtable = at;
        if (unicodeWanted && platform == 3 && encoding == 0 && cmap.holds(at, 4) && !symbolSubtable) symbolSubtable = at;
    }
    symbolMap = !subtable && symbolSubtable;
    if (symbolMap) subtable = symbolSubtable;
    if (!subtable) {
        status = ERR_ENCODING_MISSING;
        return;
    }
    const uint16_t format = cmap.u16At(*subtable);
    const uint16_t subtableLength = cmap.u16();
    if (format != 0 && format != 4 && format != 6) {
        status = ERR_BAD_ENCODING;
        return;
    }
    // A subtable claiming more than the table holds is kept up to the table's end.
    cmapData = cmap.copy(*subtable, std::min<uint64_t>(subtableLength, cmap.length() - *subtable));
    cmapFormat = format;
    charMapHeld = true;
    status = ERR_NONE;
}

void TTFont::processGlyphDataTable() {
    if (harfBuzz) {
        glyphs.records.assign(numGlyphs, GLYPH{});
        FillGlyphOutlines(*harfBuzz, !hasTable(TAG_GLYF), glyphs.records);
        return;
    }
    uint32_t offset = 0, length = 0;
    if (!findTable(TAG_GLYF, offset, length)) return;
    // No glyph is decoded here: the decoder, completed with the metrics, decodes each one when
    // it is first asked for.
    auto decoder = std::make_unique<GlyphDecoder>();
    decoder->locations.assign(glyphLocations.begin(), glyphLocations.begin() + storedLocations);
    if (storedLocations < glyphLocations.size()) decoder->unstoredLocation = glyphLocations.back();
    decoder->glyfOffset = offset;
    decoder->glyfLength = length;
    decoder->numGlyphs = numGlyphs;
    glyphs = GlyphTable();
    glyphs.decoder = std::move(decoder);
    status = ERR_NONE;
}

void TTFont::processKerningTable() {
    kernPairs.clear();
    uint32_t offset = 0, length = 0;
    if (!findTable(TAG_KERN, offset, length)) return;
    Cursor kern(ByteImage{heldBytes(), heldSize(), std::max(fontDataSize, heldSize())}, offset, length);
    // Only the first subtable is read, and only as a plain list of pairs.
    kern.seek(8);
    const uint8_t format = kern.u8();
    const uint8_t coverageFlags = kern.u8();
    const uint16_t declaredPairs = kern.u16();
    if (!kern.ok() || format != 0 || (coverageFlags & KERN_MINIMUM_VALUES)) {
        status = ERR_NO_KERNING;
        return;
    }
    // A count larger than the table holds keeps the pairs that lie inside it.
    const uint64_t inside = length >= KERN_PAIRS_START ? (length - KERN_PAIRS_START) / KERN_PAIR_SIZE : 0;
    try {
        kernPairs.resize(std::min<uint64_t>(declaredPairs, inside));
    } catch (const std::bad_alloc&) {
        status = ERR_OUT_OF_MEMORY;
        return;
    }
    kern.seek(KERN_PAIRS_START);
    for (KERNPAIR& pair : kernPairs) {
        pair.left = kern.u16();
        pair.right = kern.u16();
        pair.value = kern.s16();
    }
    status = ERR_NONE;
}

// ---- Lookups -----------------------------------------------------------------------------------

uint16_t TTFont::getGlyphIndex(uint16_t code) {
    status = ERR_NONE;
    if (!charMapHeld) {
        status = ERR_NO_CHARMAP;
        return 0;
    }
    // A symbol map holds the characters 0x00 to 0xFF at 0xF000 to 0xF0FF.
    if (symbolMap && code <= 0xFF) code = static_cast<uint16_t>(code + SYMBOL_MAP_OFFSET);
    Cursor map(imageOf(cmapData, 0), 0, cmapData.size());
    switch (cmapFormat) {
        case 0:
            if (code > 255 || !map.seek(6 + uint64_t{code})) return 0;
            return map.u8();
        case 4: return segmentGlyphIndex(map, code);
        case 6: return trimmedTableGlyphIndex(map, code);
        default: return 0;
    }
}

const GLYPH* TTFont::Glyph(uint16_t code) {
    const uint16_t index = getGlyphIndex(code);
    if (glyphs.empty()) return nullptr;
    // A glyph index the font does not have answers glyph 0's record: the character advances as
    // the missing-character glyph, but generation draws no outline for it.
    return &glyphs[index < glyphs.size() ? index : 0];
}

int16_t TTFont::Kerning(uint16_t left, uint16_t right) const {
    const uint32_t key = pairKey(left, right);
    int64_t low = 0;
    int64_t high = static_cast<int64_t>(kernPairs.size()) - 1;
    while (low <= high) {
        const int64_t middle = (low + high) / 2;
        const KERNPAIR& pair = kernPairs[static_cast<size_t>(middle)];
        const uint32_t middleKey = pairKey(pair.left, pair.right);
        if (key == middleKey) return pair.value;
        if (key < middleKey) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return 0;
}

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
const POINT* pointAt(const GlyphTable& glyphs, uint16_t glyph, uint16_t contour, uint16_t point,
                     uint16_t numPoints) {
    if (point >= numPoints) return nullptr;
    return &glyphs[glyph].contours[contour].points[point];
}
}  // namespace

uint8_t TTFont::PointType(uint16_t glyph, uint16_t contour, uint16_t point) const {
    const POINT* p = pointAt(glyphs, glyph, contour, point, NumPoints(glyph, contour));
    return p ? p->type : 0;
}

double TTFont::PointX(uint16_t glyph, uint16_t contour, uint16_t point) const {
    const POINT* p = pointAt(glyphs, glyph, contour, point, NumPoints(glyph, contour));
    return p ? p->x : 0;
}

double TTFont::PointY(uint16_t glyph, uint16_t contour, uint16_t point) const {
    const POINT* p = pointAt(glyphs, glyph, contour, point, NumPoints(glyph, contour));
    return p ? p->y : 0;
}

int16_t TTFont::GlyphXMin(uint16_t glyph) const { return glyph < glyphs.size() ? glyphs[glyph].xMin : 0; }
int16_t TTFont::GlyphYMin(uint16_t glyph) const { return glyph < glyphs.size() ? glyphs[glyph].yMin : 0; }
int16_t TTFont::GlyphXMax(uint16_t glyph) const { return glyph < glyphs.size() ? glyphs[glyph].xMax : 0; }
int16_t TTFont::GlyphYMax(uint16_t glyph) const { return glyph < glyphs.size() ? glyphs[glyph].yMax : 0; }
