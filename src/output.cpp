#include "output.h"

#include <iostream>
#include <new>
#include <string>

#include "build.h"
#include "mesh.h"
#include "parallel.h"
#include "parse.h"
#include "progress.h"
#include "scene_writers.h"
#include "truetype.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Generation

// The text that names a character in warnings: Unicode when the text was shaped, else the code
// under the character map.
std::string characterText(bool shaped, uint32_t code, uint16_t mapType) {
    std::string character;
    if (shaped) {
        AppendUtf8(character, code);
    } else {
        character = CodeToUtf8(static_cast<uint16_t>(code), mapType);
    }
    return character;
}

// Builds one glyph's faces, walls and bevels at its pen position into `lists`, with the spinner
// on `progress`. A glyph the font does not have (null) gets no outline: the layout gave it glyph
// 0's advance. When the builder fails, the front and back faces in `lists` are dropped with it.
uint16_t buildCharacter(const GLYPH* glyph, uint16_t unitsPerEm, const Placement& placement,
                        const AmbrelOptions& options, TriangleGroups& lists, GlyphReport& report,
                        Progress& progress) {
    const VECTOR pen(placement.x, placement.y, 0);
    std::vector<POLYGON> contours;
    uint16_t status = ERR_NONE;
    try {
        if (glyph) FlattenGlyph(*glyph, unitsPerEm, options.resolution, contours);
    } catch (const std::bad_alloc&) {
        status = ERR_OUT_OF_MEMORY;
    }
    if (status == ERR_NONE) {
        status = CreateGlyph(contours, options, pen, lists[GROUP_FRONT_FACES],
                             lists[GROUP_BACK_FACES], lists[GROUP_FRONT_BEVELS],
                             lists[GROUP_BACK_BEVELS], lists[GROUP_SIDES], report, &progress);
    }
    if (status != ERR_NONE) {
        lists[GROUP_FRONT_FACES].Empty();
        lists[GROUP_BACK_FACES].Empty();
    }
    return status;
}

// What a verbose run shows once a character is built: a character that could keep only its
// walls, or whose solid is not closed, is named; then come its characters on the progress line.
std::string afterCharacterText(const TextLayout& layout, const Placement& placement,
                               const AmbrelOptions& options, const GlyphReport& report) {
    std::string text;
    if (!options.verbose) return text;
    const std::string named = "\"" + characterText(layout.shaped, placement.code, options.mapType) +
                              "\" (code " + std::to_string(placement.code) + ")";
    if (report.facesDropped) {
        text += "\n   WARNING: Unable to build the faces and bevels of character " + named +
                "; it has its side walls only.\n";
    }
    if (report.open) text += "\n   WARNING: The solid of character " + named + " is not closed.\n";
    return text + PlacementText(layout, placement, options.mapType);
}

// The glyph record of every placement (null for a glyph the font does not have). Looking a
// glyph up decodes it on first use, so all of them are looked up here, in text order, before
// any worker reads them.
std::vector<const GLYPH*> placedGlyphs(const TTFont& font, const TextLayout& layout) {
    std::vector<const GLYPH*> glyphs;
    glyphs.reserve(layout.placements.size());
    for (const Placement& placement : layout.placements) {
        const uint16_t glyph = placement.glyph;
        glyphs.push_back(glyph < font.glyphs.size() ? &font.glyphs[glyph] : nullptr);
    }
    return glyphs;
}

// Generates every placed glyph in order on the calling thread, showing each one's characters on
// the progress line as it goes.
uint16_t generateInTurn(const TTFont& font, const AmbrelOptions& options,
                        const TextLayout& layout, TriangleGroups& lists) {
    ConsoleProgress progress;
    for (const Placement& placement : layout.placements) {
        const uint16_t glyph = placement.glyph;
        GlyphReport report;
        const uint16_t status =
            buildCharacter(glyph < font.glyphs.size() ? &font.glyphs[glyph] : nullptr,
                           font.unitsPerEm, placement, options, lists, report, progress);
        if (status != ERR_NONE) return status;
        lists.EndCharacter(placement.code);
        const std::string text = afterCharacterText(layout, placement, options, report);
        if (!text.empty()) std::cout << text << std::flush;
    }
    return ERR_NONE;
}

// Progress kept as text, for a character built away from the console: it is shown when the
// character's turn comes.
class RecordedProgress : public Progress {
public:
    explicit RecordedProgress(std::string& recorded) : text(recorded) {}
    void Spin(char character) override { text += character; }
    void TakeBack() override { text += '\b'; }

private:
    std::string& text;
};

// One character built on a worker: its triangles, all it writes on the console, its status.
class BuiltCharacter {
public:
    TriangleGroups groups;
    std::string console;
    uint16_t status = ERR_NONE;
};

// Moves every triangle of `from` to the end of `to`, in order, as adding them one by one would.
void appendList(TRIANGLELIST& to, TRIANGLELIST& from) {
    if (from.count == 0) return;
    if (to.count == 0) {
        to.first = std::move(from.first);
    } else {
        to.last->next = std::move(from.first);
    }
    to.last = from.last;
    to.count += from.count;
    from.count = 0;
    from.last = nullptr;
}

// Generates the placed glyphs on `workers` threads, each into storage of its own, and takes
// them in text order: their triangles go to the end of `lists` and their console text is shown,
// so that lists and console come out as generateInTurn makes them. The first character that
// fails ends the run where it stands; the characters built after it are dropped unseen.
uint16_t generateOnWorkers(const TTFont& font, const AmbrelOptions& options,
                           const TextLayout& layout, TriangleGroups& lists, unsigned workers) {
    const std::vector<const GLYPH*> glyphs = placedGlyphs(font, layout);
    std::vector<BuiltCharacter> built(glyphs.size());
    const auto build = [&](size_t i, unsigned) {
        BuiltCharacter& character = built[i];
        const Placement& placement = layout.placements[i];
        try {
            RecordedProgress progress(character.console);
            GlyphReport report;
            character.status = buildCharacter(glyphs[i], font.unitsPerEm, placement, options,
                                              character.groups, report, progress);
            if (character.status == ERR_NONE)
                character.console += afterCharacterText(layout, placement, options, report);
        } catch (const std::bad_alloc&) {
            character.status = ERR_OUT_OF_MEMORY;
        }
    };
    uint16_t status = ERR_NONE;
    const auto take = [&](size_t i) {
        BuiltCharacter& character = built[i];
        if (!character.console.empty()) std::cout << character.console << std::flush;
        for (int group = 0; group < GROUP_COUNT; ++group)
            appendList(lists[group], character.groups[group]);
        status = character.status;
        if (status != ERR_NONE) {
            lists[GROUP_FRONT_FACES].Empty();
            lists[GROUP_BACK_FACES].Empty();
            return false;
        }
        lists.EndCharacter(layout.placements[i].code);
        return true;
    };
    ForEachItemInOrder(built.size(), workers, build, take);
    return status;
}

// Generates every placed glyph, on as many threads as the `threads` setting gives; one thread
// builds them in turn.
uint16_t generateObject(const TTFont& font, const AmbrelOptions& options,
                        const TextLayout& layout, TriangleGroups& lists) {
    const unsigned workers = WorkerCount(options.threads);
    if (workers <= 1 || layout.placements.size() < 2)
        return generateInTurn(font, options, layout, lists);
    return generateOnWorkers(font, options, layout, lists, workers);
}

// With shaping, each character the font has no glyph for is named once.
void warnMissingCharacters(const TextLayout& layout) {
    for (uint32_t code : layout.missingCharacters) {
        std::string character;
        AppendUtf8(character, code);
        char number[16];
        std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
        std::cout << "   WARNING: The font has no glyph for \"" << character << "\" (" << number
                  << "); the font's missing-character glyph is drawn instead.\n";
    }
    std::cout << std::flush;
}

// Names, with verbose on, every character whose mesh failed its self-check; it is written all
// the same.
void reportMeshFailures(const ObjectMesh& mesh, const AmbrelOptions& options, bool shaped) {
    if (!options.verbose) return;
    for (const CharacterMesh& character : mesh.characters) {
        if (character.failure.empty()) continue;
        std::cout << "   WARNING: The mesh of character \""
                  << characterText(shaped, character.code, options.mapType) << "\" (code "
                  << character.code << ") is not a closed solid: " << character.failure
                  << "; it is written as it is.\n";
    }
    std::cout << std::flush;
}

// Writes the file in the chosen format: a renderer format from the groups as they were built, a
// mesh format from the mesh that the mesh step makes of them.
void writeObject(std::ostream& out, const AmbrelOptions& options, const TriangleGroups& groups,
                 const BOUNDINGBOX& box, bool shaped) {
    const FormatRecord* format = FindFormat(options.outputFormat);
    if (format != nullptr && format->writeMesh != nullptr) {
        ObjectMesh mesh;
        BuildMesh(groups, options, mesh);
        reportMeshFailures(mesh, options, shaped);
        if (options.verbose) std::cout << "Writing output..." << std::flush;
        if (!format->writeMesh(out, options, mesh)) out.setstate(std::ios::badbit);
        return;
    }
    if (options.verbose) std::cout << "Writing output..." << std::flush;
    WriteTextObject(out, options, groups, box);
}

// Lays out and generates the whole object into `lists`, with the progress text.
uint16_t generateTextObject(TTFont& font, const AmbrelOptions& options, TriangleGroups& lists,
                            TextLayout& layout) {
    const uint16_t layoutStatus = LayoutText(font, options, layout);
    if (layoutStatus != ERR_NONE) return layoutStatus;
    if (options.verbose) warnMissingCharacters(layout);

    if (options.verbose) std::cout << "Generating triangles...[" << std::flush;
    const uint16_t status = generateObject(font, options, layout, lists);
    // A failure leaves the progress line open for the driver's report.
    if (status != ERR_NONE) return status;
    if (options.verbose) std::cout << "]...Done!\n" << std::flush;
    return ERR_NONE;
}

// Deletes the triangles, the groups side by side on the workers: freeing a list is a walk of
// one dependent load after another, which the groups can make at the same time.
void emptyGroups(const AmbrelOptions& options, TriangleGroups& lists) {
    ForEachItem(GROUP_COUNT, WorkerCount(options.threads),
                [&](size_t group, unsigned) { lists[static_cast<int>(group)].Empty(); });
    lists.Empty();
}

uint16_t outputObjects(std::ostream& out, TTFont& font, const AmbrelOptions& options) {
    out.precision(options.precision);
    TextLayout layout;
    TriangleGroups lists;
    const uint16_t status = generateTextObject(font, options, lists, layout);
    if (status != ERR_NONE) return status;
    writeObject(out, options, lists, layout.box, layout.shaped);
    if (options.verbose) std::cout << "Done!\n" << std::flush;
    emptyGroups(options, lists);
    return ERR_NONE;
}

}  // namespace

uint16_t OutputObjects(std::ostream& out, TTFont& font, const AmbrelOptions& options) {
    try {
        return outputObjects(out, font, options);
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
}

uint16_t GenerateTextObject(TTFont& font, const AmbrelOptions& options, TriangleGroups& groups,
                            BOUNDINGBOX& box) {
    try {
        TextLayout layout;
        const uint16_t status = generateTextObject(font, options, groups, layout);
        box = layout.box;
        return status;
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
}
