// A font face as HarfBuzz holds it: the file's blob, the face chosen by its index and a font at
// the scale of the design units, so that every position HarfBuzz answers is in font units.
// Shaping and outline drawing use the same object.
#ifndef AMBREL_HARFBUZZ_FONT_H
#define AMBREL_HARFBUZZ_FONT_H

#include <hb-ot.h>
#include <hb.h>

#include <cstdint>
#include <string>
#include <vector>

class HarfBuzzLibrary;

class HarfBuzzFont {
public:
    // Reads the file at `path` and takes its face `faceIndex`. `loaded` tells whether the file
    // could be read and holds that face; it is false too when HarfBuzz cannot be loaded, which
    // is then reported on the console.
    HarfBuzzFont(const std::string& path, unsigned faceIndex);
    // The same from a file image in memory (the bytes are copied).
    HarfBuzzFont(const std::vector<uint8_t>& fileImage, unsigned faceIndex);
    ~HarfBuzzFont();
    HarfBuzzFont(const HarfBuzzFont&) = delete;
    HarfBuzzFont& operator=(const HarfBuzzFont&) = delete;
    HarfBuzzFont(HarfBuzzFont&& other) noexcept;
    HarfBuzzFont& operator=(HarfBuzzFont&& other) noexcept;

    // Applies axis settings written as "wght=700,wdth=85". An axis the font does not have, or a
    // setting that does not read as tag=number, leaves the font as it was and answers false with
    // the reason in `problem`.
    bool SetVariations(const std::string& settings, std::string& problem);
    // Applies the named instance whose subfamily name is `name` (e.g. "Bold Condensed").
    bool SetNamedInstance(const std::string& name, std::string& problem);

    bool hasTable(const char (&tag)[5]) const;
    // The axes as "wght 100 to 900 (default 400)", one per line after `indent`,
    // without a line end after the last.
    std::string AxesText(const std::string& indent) const;
    // The named instances' names, one per line after `indent`, as above.
    std::string InstancesText(const std::string& indent) const;

    const HarfBuzzLibrary* library = nullptr;  // null: HarfBuzz cannot be loaded
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    unsigned faceCount = 0;
    unsigned unitsPerEm = 0;
    bool loaded = false;
    // The axis settings applied so far: a named instance's coordinates, then the single settings.
    std::vector<hb_variation_t> variations;

private:
    void open(hb_blob_t* fileBlob, unsigned faceIndex);
    void release();
    bool usable(std::string& problem) const;
    std::string instanceName(unsigned instance) const;
};

#endif
