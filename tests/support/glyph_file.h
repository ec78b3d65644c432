// One character's text object, built by the mesh builders and written by the file writer, for
// tests that compare whole output files of single glyphs.
#ifndef AMBREL_TESTS_SUPPORT_GLYPH_FILE_H
#define AMBREL_TESTS_SUPPORT_GLYPH_FILE_H

#include <cstdint>
#include <string>

#include "ambrel.h"
#include "build.h"
#include "truetype.h"

namespace glyphfile {

// The file that `options` (its format included) gives the character `code` of `font` standing
// at the origin, built as the generator builds each character and written at 17 significant
// digits so that the text pins every double exactly. `status` receives the first failure of the
// builders; the text is empty then. `report`, when given, receives how the character was built.
std::string Write(TTFont& font, uint16_t code, const AmbrelOptions& options,
                  uint16_t& status, GlyphReport* report = nullptr);

// The 64-bit FNV-1a hash of `text`, as 16 hexadecimal digits.
std::string Hash(const std::string& text);

}  // namespace glyphfile

#endif
