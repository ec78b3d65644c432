/*
 * Takes one character from code to text: the code becomes a glyph index, its flattened contours
 * become triangle groups, and these are written to a string that Hash can shorten to a
 * fixed-length digest.
 */
#include "support/glyph_file.h"

#include <cstdio>
#include <sstream>

#include "build.h"
#include "geometry.h"
#include "scene_writers.h"
#include "support/font_contours.h"

namespace glyphfile {

std::string Write(TTFont& font, uint16_t code, const AmbrelOptions& options,
                  uint16_t& status, GlyphReport* report) {
    const uint16_t glyph = font.getGlyphIndex(code);
    TriangleGroups groups;
    GlyphReport built;
    status = CreateGlyph(GlyphContours(font, glyph, options.resolution), options, VECTOR(),
                         groups[GROUP_FRONT_FACES], groups[GROUP_BACK_FACES],
                         groups[GROUP_FRONT_BEVELS], groups[GROUP_BACK_BEVELS],
                         groups[GROUP_SIDES], built);
    // Copied before the status test, so a caller also gets the report of a failed build.
    if (report) *report = built;
    if (status != ERR_NONE) return std::string();
    std::ostringstream out;
    out.precision(17);
    WriteTextObject(out, options, groups, BOUNDINGBOX());
    return out.str();
}

std::string Hash(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        // The byte goes in before the multiplication, and the unsigned product wraps modulo 2^64
        // as the hash requires.
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

}  // namespace glyphfile
