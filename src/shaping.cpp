#include "shaping.h"

#include <fribidi.h>

#include <algorithm>
#include <memory>
#include <new>

#include "text_libraries.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Runs of one direction and one script

class Run {
public:
    size_t begin = 0;
    size_t end = 0;
    FriBidiLevel level = 0;
    hb_script_t script = HB_SCRIPT_INVALID;
};

// The bidirectional levels of the line, grouped into runs of one level in logical order;
// `fribidi` is only asked with the automatic direction.
std::vector<Run> levelRuns(const FriBidiLibrary* fribidi, const uint32_t* text, size_t length,
                           uint16_t direction) {
    std::vector<Run> runs;
    if (length == 0) return runs;
    if (direction != DIRECTION_AUTO) {
        // An explicit right-to-left direction reverses the order of the runs as well.
        runs.push_back({0, length, static_cast<FriBidiLevel>(direction == RTL ? 1 : 0),
                        HB_SCRIPT_INVALID});
        return runs;
    }
    const auto count = static_cast<FriBidiStrIndex>(length);
    std::vector<FriBidiCharType> types(length);
    std::vector<FriBidiBracketType> brackets(length);
    std::vector<FriBidiLevel> levels(length);
    fribidi->bidiTypes(text, count, types.data());
    fribidi->bracketTypes(text, count, types.data(), brackets.data());
    FriBidiParType base = FRIBIDI_PAR_ON;
    if (fribidi->embeddingLevels(types.data(), brackets.data(), count, &base, levels.data()) == 0) {
        throw std::bad_alloc();
    }
    for (size_t i = 0; i < length; ++i) {
        if (runs.empty() || runs.back().level != levels[i]) {
            runs.push_back({i, i + 1, levels[i], HB_SCRIPT_INVALID});
        } else {
            runs.back().end = i + 1;
        }
    }
    return runs;
}

// Splits each run where the script changes. Characters of no script of their own (common and
// inherited ones: spaces, digits, punctuation, combining marks) stay with the run they are in;
// at a run's start they take the script that follows.
std::vector<Run> scriptRuns(const HarfBuzzLibrary& hb, const uint32_t* text, const std::vector<Run>& runs) {
    hb_unicode_funcs_t* unicode = hb.unicode.defaultFuncs();
    std::vector<Run> split;
    for (const Run& run : runs) {
        Run current = run;
        current.end = run.begin;
        for (size_t i = run.begin; i < run.end; ++i) {
            const hb_script_t script = hb.unicode.script(unicode, text[i]);
            const bool ownScript = script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED &&
                                   script != HB_SCRIPT_UNKNOWN;
            if (ownScript && current.script == HB_SCRIPT_INVALID) {
                current.script = script;
            } else if (ownScript && script != current.script) {
                split.push_back(current);
                current.begin = i;
                current.script = script;
            }
            current.end = i + 1;
        }
        if (current.script == HB_SCRIPT_INVALID) current.script = HB_SCRIPT_COMMON;
        split.push_back(current);
    }
    return split;
}

// Puts runs of logical order into visual order: from the highest level down to the lowest odd
// one, every maximal sequence of runs at that level or above is reversed.
void reorderRuns(std::vector<Run>& runs) {
    FriBidiLevel highest = 0;
    FriBidiLevel lowestOdd = 127;
    for (const Run& run : runs) {
        highest = std::max(highest, run.level);
        if (run.level % 2 == 1) lowestOdd = std::min(lowestOdd, run.level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < runs.size() && runs[j].level >= level) ++j;
            std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i),
                         runs.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Shaping one run

class BufferOwner {
public:
    explicit BufferOwner(const HarfBuzzLibrary& library) : hb(library), buffer(hb.buffers.create()) {}
    ~BufferOwner() { hb.buffers.destroy(buffer); }
    BufferOwner(const BufferOwner&) = delete;
    BufferOwner& operator=(const BufferOwner&) = delete;

    const HarfBuzzLibrary& hb;
    hb_buffer_t* buffer;
};

hb_direction_t runDirection(const Run& run, uint16_t direction) {
    if (direction == TTB) return HB_DIRECTION_TTB;
    if (direction == BTT) return HB_DIRECTION_BTT;
    return run.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
}

// The number of characters each cluster of the run holds: from its first character up to the
// next cluster's first (or the run's end).
uint32_t clusterLength(const std::vector<uint32_t>& sortedClusters, uint32_t cluster,
                       size_t runEnd) {
    const auto next = std::upper_bound(sortedClusters.begin(), sortedClusters.end(), cluster);
    const size_t end = next == sortedClusters.end() ? runEnd : *next;
    return static_cast<uint32_t>(end - cluster);
}

// Shapes one run with the whole line as context and appends its glyphs at the pen.
void shapeRun(const HarfBuzzLibrary& hb, hb_font_t* font, const uint32_t* text, size_t length,
              const Run& run, const ShapingSettings& settings, int64_t& penX, int64_t& penY,
              std::vector<ShapedGlyph>& glyphs) {
    BufferOwner owner(hb);
    hb_buffer_t* buffer = owner.buffer;
    hb.buffers.addUtf32(buffer, text, static_cast<int>(length), static_cast<unsigned>(run.begin),
                        static_cast<int>(run.end - run.begin));
    hb.buffers.setDirection(buffer, runDirection(run, settings.direction));
    hb.buffers.setScript(buffer,
                         settings.script != HB_SCRIPT_INVALID ? settings.script : run.script);
    if (settings.language != HB_LANGUAGE_INVALID) hb.buffers.setLanguage(buffer, settings.language);
    hb.shape(font, buffer, settings.features.data(),
             static_cast<unsigned>(settings.features.size()));
    if (!hb.buffers.allocationSuccessful(buffer)) throw std::bad_alloc();

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb.buffers.glyphInfos(buffer, &count);
    const hb_glyph_position_t* positions = hb.buffers.glyphPositions(buffer, &count);
    std::vector<uint32_t> clusters(count);
    for (unsigned i = 0; i < count; ++i) clusters[i] = infos[i].cluster;
    std::sort(clusters.begin(), clusters.end());
    clusters.erase(std::unique(clusters.begin(), clusters.end()), clusters.end());

    for (unsigned i = 0; i < count; ++i) {
        ShapedGlyph glyph;
        glyph.glyph = static_cast<uint16_t>(infos[i].codepoint);
        glyph.cluster = infos[i].cluster;
        const bool firstOfCluster = i == 0 || infos[i - 1].cluster != infos[i].cluster;
        glyph.clusterLength = firstOfCluster ? clusterLength(clusters, glyph.cluster, run.end) : 0;
        glyph.x = penX + positions[i].x_offset;
        glyph.y = penY + positions[i].y_offset;
        penX += positions[i].x_advance;
        penY += positions[i].y_advance;
        glyphs.push_back(glyph);
    }
}

}  // namespace

ShapingFont::~ShapingFont() {
    // A font is only made once the library is loaded.
    if (font != nullptr) LoadedHarfBuzz()->fonts.destroy(font);
}

// The one place where shaping gets its HarfBuzz font, and so where a run that shapes finds
// whether it has HarfBuzz.
uint16_t OpenShapingFont(const TTFont& font, ShapingFont& shapingFont) {
    std::string problem;
    const HarfBuzzLibrary* hb = SystemHarfBuzz(problem);
    if (hb == nullptr) {
        PrintLibraryFailure("HarfBuzz", "shapes text", problem);
        return ERR_OPEN_FAILED;
    }
    std::shared_ptr<HarfBuzzFont> source = font.harfBuzz;
    if (!source) source = std::make_shared<HarfBuzzFont>(font.filePath, font.face.index);
    // A file HarfBuzz cannot read gives an empty face: every character then shapes to glyph 0
    // and is named as missing, as with a font that lacks it.
    if (source->font == nullptr) return ERR_OPEN_FAILED;
    hb_font_t* scaled = hb->fonts.createSubFont(source->font);
    hb->fonts.setScale(scaled, font.unitsPerEm, font.unitsPerEm);
    if (shapingFont.font != nullptr) hb->fonts.destroy(shapingFont.font);
    shapingFont.font = scaled;
    shapingFont.source = std::move(source);
    return ERR_NONE;
}

bool CanReadFeatures() {
    std::string problem;
    return SystemHarfBuzz(problem) != nullptr;
}

bool ReadFeatures(const std::string& text, std::vector<hb_feature_t>& features) {
    std::string problem;
    const HarfBuzzLibrary* hb = SystemHarfBuzz(problem);
    if (hb == nullptr) return false;
    std::vector<hb_feature_t> read;
    for (size_t begin = 0; begin <= text.size();) {
        const size_t end = std::min(text.find(',', begin), text.size());
        hb_feature_t feature;
        const std::string item = text.substr(begin, end - begin);
        if (!hb->strings.feature(item.c_str(), static_cast<int>(item.size()), &feature)) {
            return false;
        }
        read.push_back(feature);
        begin = end + 1;
    }
    features = std::move(read);
    return true;
}

bool IsScriptTag(const std::string& text) {
    if (text.size() != 4) return false;
    for (char c : text) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

ShapingSettings ReadShapingSettings(const AmbrelOptions& options) {
    ShapingSettings settings;
    settings.direction = options.direction;
    const HarfBuzzLibrary* hb = LoadedHarfBuzz();
    if (hb == nullptr) return settings;
    if (!options.script.empty()) {
        settings.script = hb->strings.script(options.script.c_str(), -1);
    }
    if (!options.textLanguage.empty()) {
        settings.language = hb->strings.language(options.textLanguage.c_str(), -1);
    }
    if (!options.features.empty()) ReadFeatures(options.features, settings.features);
    return settings;
}

uint16_t ShapeLine(hb_font_t* font, const uint32_t* text, size_t length,
                   const ShapingSettings& settings, std::vector<ShapedGlyph>& glyphs) {
    // A font to shape with comes from the library, which is then loaded.
    const HarfBuzzLibrary* hb = LoadedHarfBuzz();
    if (hb == nullptr) return ERR_OPEN_FAILED;
    const FriBidiLibrary* fribidi = nullptr;
    if (settings.direction == DIRECTION_AUTO && length > 0) {
        std::string problem;
        fribidi = SystemFriBidi(problem);
        if (fribidi == nullptr) {
            PrintLibraryFailure("FriBidi", "orders the directions of shaped text", problem);
            return ERR_OPEN_FAILED;
        }
    }
    try {
        std::vector<Run> runs = levelRuns(fribidi, text, length, settings.direction);
        if (settings.script == HB_SCRIPT_INVALID) runs = scriptRuns(*hb, text, runs);
        reorderRuns(runs);
        int64_t penX = 0;
        int64_t penY = 0;
        for (const Run& run : runs) shapeRun(*hb, font, text, length, run, settings, penX, penY, glyphs);
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
    return ERR_NONE;
}

bool FontHasGlyph(hb_font_t* font, uint32_t code) {
    const HarfBuzzLibrary* hb = LoadedHarfBuzz();
    hb_codepoint_t glyph = 0;
    return hb != nullptr && hb->fonts.nominalGlyph(font, code, &glyph) && glyph != 0;
}

bool DrawsNothing(uint32_t code) {
    // Controls, then the Default_Ignorable_Code_Point ranges of Unicode.
    static const uint32_t ranges[][2] = {
        {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x034F, 0x034F},
        {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180F},
        {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
        {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const auto& range : ranges) {
        if (code >= range[0] && code <= range[1]) return true;
    }
    return false;
}
