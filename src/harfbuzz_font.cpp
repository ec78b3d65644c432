#include "harfbuzz_font.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

std::string numberText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string tagText(hb_tag_t tag) {
    char text[5] = {};
    hb_tag_to_string(tag, text);
    return text;
}

std::string nameText(hb_face_t* face, hb_ot_name_id_t id) {
    char text[256];
    unsigned size = sizeof text;
    hb_ot_name_get_utf8(face, id, HB_LANGUAGE_INVALID, &size, text);
    return std::string(text, size);
}

}  // namespace

HarfBuzzFont::HarfBuzzFont(const std::string& path, unsigned faceIndex) {
    open(hb_blob_create_from_file_or_fail(path.c_str()), faceIndex);
}

HarfBuzzFont::HarfBuzzFont(const std::vector<uint8_t>& fileImage, unsigned faceIndex) {
    hb_blob_t* copy = hb_blob_create_or_fail(reinterpret_cast<const char*>(fileImage.data()),
                                             static_cast<unsigned>(fileImage.size()), HB_MEMORY_MODE_DUPLICATE,
                                             nullptr, nullptr);
    open(copy, faceIndex);
}

void HarfBuzzFont::open(hb_blob_t* fileBlob, unsigned faceIndex) {
    if (!fileBlob) return;
    blob = fileBlob;
    faceCount = hb_face_count(blob);
    face = hb_face_create(blob, faceIndex);
    font = hb_font_create(face);
    unitsPerEm = hb_face_get_upem(face);
    // Positions and outlines in design units: one unit of the font's scale is one font unit.
    hb_font_set_scale(font, static_cast<int>(unitsPerEm), static_cast<int>(unitsPerEm));
    loaded = faceIndex < faceCount && hb_face_get_glyph_count(face) > 0;
}

void HarfBuzzFont::release() {
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    font = nullptr;
    face = nullptr;
    blob = nullptr;
}

HarfBuzzFont::~HarfBuzzFont() { release(); }

HarfBuzzFont::HarfBuzzFont(HarfBuzzFont&& other) noexcept
    : blob(std::exchange(other.blob, nullptr)),
      face(std::exchange(other.face, nullptr)),
      font(std::exchange(other.font, nullptr)),
      faceCount(other.faceCount),
      unitsPerEm(other.unitsPerEm),
      loaded(std::exchange(other.loaded, false)) {}

HarfBuzzFont& HarfBuzzFont::operator=(HarfBuzzFont&& other) noexcept {
    if (this != &other) {
        release();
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
    hb_blob_t* table = hb_face_reference_table(face, hb_tag_from_string(tag, 4));
    const bool present = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    return present;
}

bool HarfBuzzFont::SetVariations(const std::string& settings, std::string& problem) {
    std::vector<hb_variation_t> settingsRead = variations;
    size_t begin = 0;
    while (begin <= settings.size()) {
        const size_t end = std::min(settings.find(',', begin), settings.size());
        const std::string item = settings.substr(begin, end - begin);
        hb_variation_t variation;
        hb_ot_var_axis_info_t axis;
        const size_t equals = item.find('=');
        if (equals != 4 || !hb_variation_from_string(item.c_str(), static_cast<int>(item.size()), &variation)) {
            problem = "The setting \"" + item + "\" is not an axis tag and a value (as in wght=700).";
            return false;
        }
        if (!hb_ot_var_find_axis_info(face, variation.tag, &axis)) {
            problem = "The font has no axis \"" + tagText(variation.tag) + "\".";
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
    hb_font_set_variations(font, variations.data(), static_cast<unsigned>(variations.size()));
    return true;
}

std::string HarfBuzzFont::instanceName(unsigned instance) const {
    return nameText(face, hb_ot_var_named_instance_get_subfamily_name_id(face, instance));
}

bool HarfBuzzFont::SetNamedInstance(const std::string& name, std::string& problem) {
    const unsigned count = hb_ot_var_get_named_instance_count(face);
    for (unsigned i = 0; i < count; ++i) {
        if (instanceName(i) != name) continue;
        const unsigned axisCount = hb_ot_var_get_axis_count(face);
        std::vector<hb_ot_var_axis_info_t> axes(axisCount);
        std::vector<float> coords(axisCount);
        unsigned got = axisCount;
        hb_ot_var_get_axis_infos(face, 0, &got, axes.data());
        unsigned coordCount = axisCount;
        hb_ot_var_named_instance_get_design_coords(face, i, &coordCount, coords.data());
        variations.clear();
        for (unsigned a = 0; a < std::min(got, coordCount); ++a) variations.push_back({axes[a].tag, coords[a]});
        hb_font_set_variations(font, variations.data(), static_cast<unsigned>(variations.size()));
        return true;
    }
    problem = "The font has no instance \"" + name + "\".";
    return false;
}

std::string HarfBuzzFont::AxesText(const std::string& indent) const {
    std::string text;
    const unsigned count = hb_ot_var_get_axis_count(face);
    std::vector<hb_ot_var_axis_info_t> axes(count);
    unsigned got = count;
    hb_ot_var_get_axis_infos(face, 0, &got, axes.data());
    for (unsigned i = 0; i < got; ++i) {
        text += indent + tagText(axes[i].tag) + " " + numberText(axes[i].min_value) + " to " +
                numberText(axes[i].max_value) + " (default " + numberText(axes[i].default_value) + ")\n";
    }
    if (!text.empty()) text.pop_back();
    return text;
}

std::string HarfBuzzFont::InstancesText(const std::string& indent) const {
    std::string text;
    const unsigned count = hb_ot_var_get_named_instance_count(face);
    for (unsigned i = 0; i < count; ++i) text += (i > 0 ? "\n" : "") + indent + instanceName(i);
    return text;
}
