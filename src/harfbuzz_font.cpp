/*
 * Holds one font face as a HarfBuzz blob, face and font, and answers questions about its tables,
 * variation axes and named instances. Both constructors obtain the library first and then hand a
 * blob to open, which builds the face and font from it; release undoes this in reverse order.
 * HarfBuzz is reached through the library pointer, so when that is null the handles stay null and
 * the public queries give false or empty text. Axis settings gather in one list that is sent whole
 * to the font, so a named instance has to be applied before the single settings meant to refine
 * it.
 */
#include "harfbuzz_font.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "text_libraries.h"

namespace {

// The %g format drops trailing zeros: 400 reads "400" and 62.5 reads "62.5".
std::string numberText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string tagText(const HarfBuzzLibrary& hb, hb_tag_t tag) {
    // HarfBuzz writes a tag's four characters without a terminator; the zeroed fifth byte ends the
    // string.
    char text[5] = {};
    hb.strings.tagToString(tag, text);
    return text;
}

std::string nameText(const HarfBuzzLibrary& hb, hb_face_t* face, hb_ot_name_id_t id) {
    char text[256];
    // Goes in as the buffer's capacity and comes back as the length written without the
    // terminator, so a name longer than 255 bytes is cut.
    unsigned size = sizeof text;
    hb.ot.name(face, id, HB_LANGUAGE_INVALID, &size, text);
    return std::string(text, size);
}

// The font reader asks for a HarfBuzz font only for outlines it cannot decode itself.
const HarfBuzzLibrary* harfBuzzForOutlines() {
    std::string problem;
    const HarfBuzzLibrary* hb = SystemHarfBuzz(problem);
    if (hb == nullptr)
        PrintLibraryFailure("HarfBuzz", "draws the outlines of CFF and variable fonts", problem);
    return hb;
}

}  // namespace

HarfBuzzFont::HarfBuzzFont(const std::string& path, unsigned faceIndex)
    : library(harfBuzzForOutlines()) {
    if (library != nullptr) open(library->blobs.createFromFile(path.c_str()), faceIndex);
}

HarfBuzzFont::HarfBuzzFont(const std::vector<uint8_t>& fileImage, unsigned faceIndex)
    : library(harfBuzzForOutlines()) {
    if (library == nullptr) return;
    // With its own duplicate of the bytes, the blob does not depend on the caller's vector, and no
    // release callback is needed.
    hb_blob_t* copy = library->blobs.create(reinterpret_cast<const char*>(fileImage.data()),
                                            static_cast<unsigned>(fileImage.size()), HB_MEMORY_MODE_DUPLICATE,
                                            nullptr, nullptr);
    open(copy, faceIndex);
}

void HarfBuzzFont::open(hb_blob_t* fileBlob, unsigned faceIndex) {
    if (!fileBlob) return;
    const HarfBuzzLibrary& hb = *library;
    blob = fileBlob;
    faceCount = hb.faces.count(blob);
    // The face takes its own reference to the blob, and the font one to the face. The references
    // kept here are separate from those, so release has to drop three.
    face = hb.faces.create(blob, faceIndex);
    font = hb.fonts.create(face);
    unitsPerEm = hb.faces.unitsPerEm(face);
    // Positions and outlines in design units: one unit of the font's scale is one font unit.
    hb.fonts.setScale(font, static_cast<int>(unitsPerEm), static_cast<int>(unitsPerEm));
    // HarfBuzz answers unreadable data or a missing face with an empty object rather than null, so
    // success shows in the counts: with two faces in the file, index 2 fails the first test, and
    // an empty face has no glyphs.
    loaded = faceIndex < faceCount && hb.faces.glyphCount(face) > 0;
}

// Clearing the handles lets this run again without harm, since HarfBuzz's destroy functions ignore
// null.
void HarfBuzzFont::release() {
    // Without the library nothing was made.
    if (library == nullptr) return;
    library->fonts.destroy(font);
    library->faces.destroy(face);
    library->blobs.destroy(blob);
    font = nullptr;
    face = nullptr;
    blob = nullptr;
}

HarfBuzzFont::~HarfBuzzFont() { release(); }

// The source's handles become null, so its destructor frees nothing that now belongs to this
// object. The library pointer is copied because it is not owned.
HarfBuzzFont::HarfBuzzFont(HarfBuzzFont&& other) noexcept
    : library(other.library),
      blob(std::exchange(other.blob, nullptr)),
      face(std::exchange(other.face, nullptr)),
      font(std::exchange(other.font, nullptr)),
      faceCount(other.faceCount),
      unitsPerEm(other.unitsPerEm),
      loaded(std::exchange(other.loaded, false)) {}

HarfBuzzFont& HarfBuzzFont::operator=(HarfBuzzFont&& other) noexcept {
    if (this != &other) {
        // Must come before library is overwritten, as the old handles are destroyed through the
        // old pointer. The self-assignment test above keeps this from destroying the handles about
        // to be taken.
        release();
        library = other.library;
        blob = std::exchange(other.blob, nullptr);
        face = std::exchange(other.face, nullptr);
        font = std::exchange(other.font, nullptr);
        faceCount = other.faceCount;
        unitsPerEm = other.unitsPerEm;
        loaded = std::exchange(other.loaded, false);
    }
    return *this;
}

bool HarfBuzzFont::hasTable(const char (&tag)[5]) const {
    if (library == nullptr) return false;
    const HarfBuzzLibrary& hb = *library;
    // The table comes as a blob reference that has to be dropped again; a table the face lacks
    // comes as an empty blob, so its length decides.
    hb_blob_t* table = hb.faces.table(face, hb.strings.tagFromString(tag, 4));
    const bool present = hb.blobs.length(table) > 0;
    hb.blobs.destroy(table);
    return present;
}

// Works on a copy of the settings and stores it after the whole text has been read, so an error in
// the second item does not leave the first one applied.
bool HarfBuzzFont::SetVariations(const std::string& settings, std::string& problem) {
    if (!usable(problem)) return false;
    const HarfBuzzLibrary& hb = *library;
    std::vector<hb_variation_t> settingsRead = variations;
    size_t begin = 0;
    // For "wght=700,wdth=85" the items end at 8 and 16, and begin moves from 0 to 9 to 17, past
    // the size of 16. Because begin may equal the size, an empty text or a trailing comma yields
    // an empty item, which is refused below.
    while (begin <= settings.size()) {
        const size_t end = std::min(settings.find(',', begin), settings.size());
        const std::string item = settings.substr(begin, end - begin);
        hb_variation_t variation;
        hb_ot_var_axis_info_t axis;
        const size_t equals = item.find('=');
        // An axis tag has exactly four characters, so the equals sign must stand at index 4; a
        // missing sign gives npos and fails the same test.
        if (equals != 4 || !hb.strings.variation(item.c_str(), static_cast<int>(item.size()), &variation)) {
            problem = "The setting \"" + item + "\" is not an axis tag and a value (as in wght=700).";
            return false;
        }
        if (!hb.ot.findAxis(face, variation.tag, &axis)) {
            problem = "The font has no axis \"" + tagText(hb, variation.tag) + "\".";
            return false;
        }
        // A later setting of an axis replaces an earlier one (and the named instance's).
        settingsRead.erase(std::remove_if(settingsRead.begin(), settingsRead.end(),
                                          [&](const hb_variation_t& v) { return v.tag == variation.tag; }),
                           settingsRead.end());
        settingsRead.push_back(variation);
        begin = end + 1;
    }
    variations = std::move(settingsRead);
    hb.fonts.setVariations(font, variations.data(), static_cast<unsigned>(variations.size()));
    return true;
}

// Tests the library alone, not whether a face was loaded.
bool HarfBuzzFont::usable(std::string& problem) const {
    if (library != nullptr) return true;
    problem = "HarfBuzz is not loaded.";
    return false;
}

// Dereferences library unchecked, so callers test it first.
std::string HarfBuzzFont::instanceName(unsigned instance) const {
    return nameText(*library, face, library->ot.instanceName(face, instance));
}

// Takes the first instance whose name matches exactly, case included. Its coordinates replace the
// whole list, dropping single settings made earlier; when no name matches, the list stays as it
// was.
bool HarfBuzzFont::SetNamedInstance(const std::string& name, std::string& problem) {
    if (!usable(problem)) return false;
    const HarfBuzzLibrary& hb = *library;
    const unsigned count = hb.ot.instanceCount(face);
    for (unsigned i = 0; i < count; ++i) {
        if (instanceName(i) != name) continue;
        const unsigned axisCount = hb.ot.axisCount(face);
        std::vector<hb_ot_var_axis_info_t> axes(axisCount);
        std::vector<float> coords(axisCount);
        // Array capacity on the way in, number of entries filled on the way out; coordCount works
        // the same way.
        unsigned got = axisCount;
        hb.ot.axes(face, 0, &got, axes.data());
        unsigned coordCount = axisCount;
        hb.ot.instanceCoords(face, i, &coordCount, coords.data());
        variations.clear();
        // Coordinates come in axis order, so entry a of both arrays describes the same axis. The
        // smaller count keeps the loop to entries that both calls filled.
        for (unsigned a = 0; a < std::min(got, coordCount); ++a) variations.push_back({axes[a].tag, coords[a]});
        hb.fonts.setVariations(font, variations.data(), static_cast<unsigned>(variations.size()));
        return true;
    }
    problem = "The font has no instance \"" + name + "\".";
    return false;
}

std::string HarfBuzzFont::AxesText(const std::string& indent) const {
    std::string text;
    if (library == nullptr) return text;
    const HarfBuzzLibrary& hb = *library;
    const unsigned count = hb.ot.axisCount(face);
    std::vector<hb_ot_var_axis_info_t> axes(count);
    unsigned got = count;
    hb.ot.axes(face, 0, &got, axes.data());
    for (unsigned i = 0; i < got; ++i) {
        text += indent + tagText(hb, axes[i].tag) + " " + numberText(axes[i].min_value) + " to " +
                numberText(axes[i].max_value) + " (default " + numberText(axes[i].default_value) + ")\n";
    }
    // Each axis line was added with its line end, so the last one is taken off; a face without
    // axes leaves the text empty, where pop_back would be invalid.
    if (!text.empty()) text.pop_back();
    return text;
}

std::string HarfBuzzFont::InstancesText(const std::string& indent) const {
    std::string text;
    if (library == nullptr) return text;
    const unsigned count = library->ot.instanceCount(face);
    // The line end goes before each name but the first, so nothing needs trimming afterwards.
    for (unsigned i = 0; i < count; ++i) text += (i > 0 ? "\n" : "") + indent + instanceName(i);
    return text;
}
