#include "output.h"

#include <iostream>
#include <new>
#include <string>

#include "build.h"
#include "mesh.h"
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

// Builds one glyph's faces, walls and bevels at its pen position. A glyph index the font does not
// have gets no outline (the layout gave it glyph 0's advance). When the builder fails, the faces
// already made for the object are dropped with it. A character that could keep only its walls is
// named on the console and the run goes on.
uint16_t generateCharacter(TTFont& font, const TextLayout& layout, const Placement& placement,
                           const AmbrelOptions& options, TriangleGroups& lists) {
    const uint16_t glyph = placement.glyph;
    const VECTOR pen(placement.x, placement.y, 0);
    std::vector<POLYGON> contours;
    uint16_t status = ERR_NONE;
    try {
        if (glyph < font.glyphs.size()) {
            FlattenGlyph(font.glyphs[glyph], font.unitsPerEm, options.resolution, contours);
        }
    } catch (const std::bad_alloc&) {
        status = ERR_OUT_OF_MEMORY;
    }
    GlyphReport report;
    ConsoleProgress progress;
    if (status == ERR_NONE) {
        status = CreateGlyph(contours, options, pen, lists[GROUP_FRONT_FACES],
                             lists[GROUP_BACK_FACES], lists[GROUP_FRONT_BEVELS],
                             lists[GROUP_BACK_BEVELS], lists[GROUP_SIDES], report, &progress);
    }
    if (status != ERR_NONE) {
        lists[GROUP_FRONT_FACES].Empty();
        lists[GROUP_BACK_FACES].Empty();
        return status;
    }
    lists.EndCharacter(placement.code);
    if (!options.verbose || !(report.facesDropped || report.open)) return status;
    const std::string character = characterText(layout.shaped, placement.code, options.mapType);
    if (report.facesDropped) {
        std::cout << "\n   WARNING: Unable to build the faces and bevels of character \""
                  << character << "\" (code " << placement.code
                  << "); it has its side walls only.\n"
                  << std::flush;
    }
    if (report.open) {
        std::cout << "\n   WARNING: The solid of character \"" << character << "\" (code "
                  << placement.code << ") is not closed.\n"
                  << std::flush;
    }
    return status;
}

// Generates every placed glyph in order, showing each one's characters on the progress line.
uint16_t generateObject(TTFont& font, const AmbrelOptions& options, const TextLayout& layout,
                        TriangleGroups& lists) {
    for (const Placement& placement : layout.placements) {
        const uint16_t status = generateCharacter(font, layout, placement, options, lists);
        if (status != ERR_NONE) return status;
        if (options.verbose) {
            std::cout << PlacementText(layout, placement, options.mapType) << std::flush;
        }
    }
    return ERR_NONE;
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

uint16_t outputObjects(std::ostream& out, TTFont& font, const AmbrelOptions& options) {
    out.precision(options.precision);
    TextLayout layout;
    TriangleGroups lists;
    const uint16_t status = generateTextObject(font, options, lists, layout);
    if (status != ERR_NONE) return status;
    writeObject(out, options, lists, layout.box, layout.shaped);
    if (options.verbose) std::cout << "Done!\n" << std::flush;
    lists.Empty();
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
