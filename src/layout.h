// Text layout: the one pass that places every glyph of the object. From the options and the font
// it finds each character's glyph and pen position, line by line, and the object's box and
// alignment; the box written into the file and the generation of the triangles both read it.
#ifndef AMBREL_LAYOUT_H
#define AMBREL_LAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "ambrel.h"
#include "geometry.h"
#include "truetype.h"

// The object's extent in em units after alignment, as written into POV output.
class BOUNDINGBOX {
public:
    double xMin = 0, yMin = 0, zMin = 0, xMax = 0, yMax = 0, zMax = 0;
};

// The z extent of the solid for the zpos setting: "BACK" from 0 to depth, "CENTER" from
// -depth/2 to depth/2, "FRONT" (and any other value) from -depth to 0. The front face lies at
// zMax, the back face at zMin.
class ZRange {
public:
    double zMin = 0;
    double zMax = 0;
};
ZRange SolidZRange(const AmbrelOptions& options);

// One glyph of the object at its pen position (em units, after alignment). `code` is the
// character the glyph stands for (the first of its cluster when shaped); the characters
// firstChar .. firstChar+charCount-1 of TextLayout::characters are what the progress line shows
// for it (charCount 0: nothing, as for the second glyph of a cluster).
class Placement {
public:
    uint32_t code = 0;
    uint16_t glyph = 0;
    double x = 0;
    double y = 0;
    uint32_t firstChar = 0;
    uint32_t charCount = 0;
};

class TextLayout {
public:
    std::vector<Placement> placements;  // in generation order
    // The characters the placements refer to: the 32-bit text when shaped, else empty (the
    // progress line then shows each placement's code under the character map).
    std::vector<uint32_t> characters;
    // With shaping, the characters the font has no glyph for, each once, in order of appearance.
    std::vector<uint32_t> missingCharacters;
    BOUNDINGBOX box;
    bool shaped = false;
};

// Lays the character or string of `options` out with `font`. Returns ERR_NONE, ERR_OUT_OF_MEMORY,
// or ERR_OPEN_FAILED when shaping cannot open the font's file.
uint16_t LayoutText(TTFont& font, const AmbrelOptions& options, TextLayout& layout);

// The text the progress line shows for a placement.
std::string PlacementText(const TextLayout& layout, const Placement& placement, uint16_t mapType);

// The UTF-8 form of a Unicode code point (U+FFFD for surrogates and values beyond U+10FFFF).
void AppendUtf8(std::string& text, uint32_t code);

#endif
