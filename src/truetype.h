// The font reader: decodes the font-wide tables the program needs while the font is constructed
// and answers every question from its own members. TrueType outlines (glyf) at their default
// settings are decoded by the reader itself, each glyph when it is first asked for; the outlines of CFF and CFF2 fonts, and those of a
// variable font at variation settings, are drawn through HarfBuzz into the same glyph records,
// while the other tables (names, character maps, metrics, kerning) are decoded here for every
// font. Filling the one record keeps the builders and the layout unaware of the source.
#ifndef AMBREL_TRUETYPE_H
#define AMBREL_TRUETYPE_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ambrel.h"
#include "outline.h"

class KERNPAIR {
public:
    uint16_t left = 0;
    uint16_t right = 0;
    int16_t value = 0;
};

// Which face of a font file to read, and at which variation settings.
class FontFace {
public:
    uint32_t index = 0;     // font-index: the face of a collection
    std::string variation;  // font-variation: axis settings such as "wght=700,wdth=85"; empty: none
    std::string instance;   // font-instance: a named instance such as "Bold Condensed"; empty: none
};

class HarfBuzzFont;
class FileMapping;
class GlyphDecoder;
class GlyphPage;

// The glyph records of a font. Records filled by hand or drawn through HarfBuzz are held as
// they are; a font read by the reader itself decodes a glyph's record (outline, box and metrics)
// the first time any accessor asks for it, so that opening a font costs nothing per glyph. Its
// records are kept in pages of consecutive glyphs, each allocated when one of its glyphs is
// first looked up, so that a font claiming many glyphs costs only what is looked up.
// Decoding happens behind const accessors: the records are a cache (single-threaded use).
// A reference to a record stays valid while the table is not assigned or appended to.
class GlyphTable {
public:
    // Walks the records in glyph order, decoding each as it is reached.
    class const_iterator {
    public:
        const_iterator(const GlyphTable* table, size_t glyph) : table_(table), glyph_(glyph) {}
        const GLYPH& operator*() const { return (*table_)[glyph_]; }
        const GLYPH* operator->() const { return &(*table_)[glyph_]; }
        const_iterator& operator++() {
            ++glyph_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return glyph_ == other.glyph_; }
        bool operator!=(const const_iterator& other) const { return glyph_ != other.glyph_; }

    private:
        const GlyphTable* table_;
        size_t glyph_;
    };

    GlyphTable();
    GlyphTable(const GlyphTable& other);
    GlyphTable(GlyphTable&&) noexcept;
    GlyphTable& operator=(const GlyphTable& other);
    GlyphTable& operator=(GlyphTable&&) noexcept;
    ~GlyphTable();
    GlyphTable& operator=(std::vector<GLYPH> plain);
    GlyphTable& operator=(std::initializer_list<GLYPH> plain);

    size_t size() const;
    bool empty() const { return size() == 0; }
    const GLYPH& operator[](size_t glyph) const;
    GLYPH& operator[](size_t glyph);
    // Appends a record, after decoding every glyph still waiting.
    void push_back(const GLYPH& glyph);
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    // How many records have been decoded so far (all of them when none waits).
    size_t decodedCount() const;
    // The records as decoding every glyph of the font in one pass gives them, computed afresh
    // without touching the cache (the same as the records themselves for a table not read by
    // the reader itself).
    std::vector<GLYPH> decodeEveryGlyph() const;

    // The records of a table filled by hand or drawn through HarfBuzz (empty while a decoder waits).
    std::vector<GLYPH> records;
    // The records of a font read by the reader itself: one page per run of consecutive glyphs,
    // null until a glyph of it is looked up (the list itself is sized at the first lookup).
    mutable std::vector<std::unique_ptr<GlyphPage>> pages;
    // The glyph data still to be decoded from; null when every record is final.
    mutable std::unique_ptr<GlyphDecoder> decoder;

    // The record of `glyph` (below size()) in a table that has a decoder, decoded first if it waits.
    GLYPH& ensure(size_t glyph) const;
};

class TTFont {
public:
    // Finds fileName along fontPath (directories separated by ';' or ':'; empty: none), then as
    // given, and decodes it. The caller reads `status`; only a font with status ERR_NONE is used.
    TTFont(const std::string& fileName, const std::string& fontPath, uint16_t platformID,
           uint16_t encodingID, uint16_t languageID);
    // mapCode MAC (1) stands for platform 1, encoding 0, language 0; MS (2) for 3, 1, 1033.
    TTFont(const std::string& fileName, const std::string& fontPath, uint16_t mapCode);
    // The same for one face of the file, at its variation settings.
    TTFont(const std::string& fileName, const std::string& fontPath, uint16_t platformID,
           uint16_t encodingID, uint16_t languageID, const FontFace& face);
    // Decodes a font file image already in memory.
    TTFont(std::vector<uint8_t> fileImage, uint16_t platformID, uint16_t encodingID,
           uint16_t languageID);
    TTFont(std::vector<uint8_t> fileImage, uint16_t platformID, uint16_t encodingID,
           uint16_t languageID, const FontFace& face);

    // Glyph index of a character code under the kept character map; 0 when unmapped.
    uint16_t getGlyphIndex(uint16_t code);
    // Kerning adjustment of an ordered pair of glyph indices, in font units; 0 when not listed.
    int16_t Kerning(uint16_t left, uint16_t right) const;
    // The record of the glyph a character maps to (glyph 0 when the index is not below
    // numGlyphs); null when the font has no glyphs.
    const GLYPH* Glyph(uint16_t code);

    // Bounds-checked accessors by glyph index; each answers 0 when an index is out of range.
    int16_t NumContours(uint16_t glyph) const;
    uint16_t NumPoints(uint16_t glyph, uint16_t contour) const;
    uint8_t PointType(uint16_t glyph, uint16_t contour, uint16_t point) const;
    double PointX(uint16_t glyph, uint16_t contour, uint16_t point) const;
    double PointY(uint16_t glyph, uint16_t contour, uint16_t point) const;
    int16_t GlyphXMin(uint16_t glyph) const;
    int16_t GlyphYMin(uint16_t glyph) const;
    int16_t GlyphXMax(uint16_t glyph) const;
    int16_t GlyphYMax(uint16_t glyph) const;

    GlyphTable glyphs;
    std::vector<uint8_t> cmapData;
    std::vector<uint32_t> glyphLocations;
    std::vector<KERNPAIR> kernPairs;
    uint16_t numberOfHMetrics = 0;
    uint16_t numTables = 0;
    uint16_t cmapFormat = 0;
    uint16_t status = ERR_NONE;
    int16_t indexToLocFormat = 0;
    uint16_t numGlyphs = 0;
    std::optional<std::string> legalNotice;
    std::optional<std::string> familyName;
    std::optional<std::string> fullName;
    std::optional<std::string> subfamilyName;
    std::optional<std::string> uniqueName;
    std::optional<std::string> versionString;
    int16_t xMax = 0;
    int16_t xMin = 0;
    int16_t yMax = 0;
    int16_t yMin = 0;
    uint16_t unitsPerEm = 0;
    int16_t ascender = 0;
    int16_t descender = 0;
    int16_t lineGap = 0;
    uint16_t platformID = 0;
    uint16_t encodingID = 0;
    uint16_t languageID = 0;
    FontFace face;
    // Whether the Microsoft symbol map (3, 0) stands in for the Unicode map (3, 1) that the font
    // lacks: codes 0x00 to 0xFF are looked up at 0xF000 to 0xF0FF.
    bool symbolMap = false;
    // The faces the file holds (1 unless it is a collection).
    uint32_t numFaces = 1;
    // The file that was opened, as found along the font path.
    std::string filePath;
    // What a failure whose message depends on the font says (the faces, axes or kind of file).
    std::string statusText;
    // The face as HarfBuzz holds it, when HarfBuzz draws its outlines (CFF and CFF2 fonts, and
    // TrueType fonts at variation settings); null when the font's own glyph data is decoded.
    std::shared_ptr<HarfBuzzFont> harfBuzz;

private:
    // The file image. A font file is mapped read-only (a pipe or device is read into
    // `fontData`); a font given as an image keeps it in `fontData`. While the font is being
    // constructed only the first `mappedStored` bytes of the mapping count as read, as far as a
    // stream would have been read; bytes from there up to `fontDataSize` read as 0xFF. The
    // glyph decoder keeps the image after construction; every other table is decoded by then.
    std::vector<uint8_t> fontData;
    std::shared_ptr<const FileMapping> mapping;
    uint64_t mappedStored = 0;
    uint64_t fontDataSize = 0;
    // Where the face's offset table starts: 0, or the face's entry in a collection's header.
    uint64_t faceOffset = 0;
    // How many of glyphLocations the loca step read from stored bytes; those after read as 0xFF.
    size_t storedLocations = 0;
    // Whether a character-map subtable was kept (its copy may be empty when the font damaged it).
    bool charMapHeld = false;

    // Runs the loading steps in order, stopping at the first failure, then drops the image.
    void load(const std::string* fileName, const std::string* fontPath);
    // The bytes of the image read so far.
    const uint8_t* heldBytes() const;
    uint64_t heldSize() const;
    void readFontData(const std::string& fileName, const std::string& fontPath);
    // Reads numTables and sizes the image from its offset table and table directory.
    void measureFontData();
    // Finds the face's offset table in a collection, and names files that are no font at all.
    void locateFace();
    // Opens the face in HarfBuzz when the font's own glyph data is not what is to be drawn.
    void chooseOutlineSource();
    bool hasTable(uint32_t tableTag);
    void getTableDirEntry(uint32_t tableTag, uint32_t& tableChecksum, uint32_t& tableOffset,
                          uint32_t& tableLength);
    // Looks a table up and checks that it lies inside the image (else status ERR_BAD_FONT).
    bool findTable(uint32_t tableTag, uint32_t& tableOffset, uint32_t& tableLength);
    // findTable for a table of fixed fields: one shorter than the `sizeRead` bytes decoded from it
    // cannot be read (status ERR_BAD_FONT).
    bool findFixedTable(uint32_t tableTag, uint32_t sizeRead, uint32_t& tableOffset,
                        uint32_t& tableLength);
    void processFontHeaderTable();
    void processMaximumProfileTable();
    void processNamingTable();
    void processIndexToLocationTable();
    void processCharacterMappingTable();
    void processGlyphDataTable();
    void processHorizontalHeaderTable();
    void processHorizontalMetricsTable();
    void processKerningTable();
    std::optional<std::string>* nameMember(uint16_t nameID);
};

#endif
