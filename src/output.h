// Generation of the text object: the layout, each placed glyph built in turn with the progress
// text, the mesh step for the mesh formats, and the writing of the whole file.
#ifndef AMBREL_OUTPUT_H
#define AMBREL_OUTPUT_H

#include <cstdint>
#include <ostream>

#include "ambrel.h"
#include "formats.h"
#include "layout.h"
#include "truetype.h"

// Lays out the character or string, generates its triangles and writes the whole file; the mesh
// formats get the mesh step between the two, and with verbose on a character whose mesh fails
// its self-check is named on the console. Returns ERR_NONE, the failure of the layout
// (ERR_OUT_OF_MEMORY, or ERR_OPEN_FAILED when shaping cannot open the font's file) or the first
// failure of a mesh builder (nothing is written then). A mesh file that cannot be made sets the
// stream's badbit.
uint16_t OutputObjects(std::ostream& out, TTFont& font, const AmbrelOptions& options);

// The first half of OutputObjects: lays out and generates the object into `groups` (each
// character's end recorded) and gives its aligned box, with the same progress text; nothing is
// written. Returns ERR_NONE or the first failure of a mesh builder.
uint16_t GenerateTextObject(TTFont& font, const AmbrelOptions& options, TriangleGroups& groups,
                            BOUNDINGBOX& box);

#endif
