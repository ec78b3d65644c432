// Scene file output: per-triangle syntax of the six formats, the layout and generation of the
// text object, and the framing of each file format.
#ifndef AMBREL_OUTPUT_H
#define AMBREL_OUTPUT_H

#include <cstdint>
#include <ostream>
#include <string>

#include "ambrel.h"
#include "geometry.h"
#include "truetype.h"

// Appends `value` formatted exactly as C's "%.*g" with `precision` significant digits
// (6 when precision is 0).
void AppendNumber(std::string& text, double value, int precision);

// Writes every non-degenerate triangle of `list` in the syntax of `format`, with the number
// precision of `out`. `indent` spaces start each triangle; `material` names the Radiance
// material (empty: "text_mat").
void OutputTriangles(std::ostream& out, uint16_t format, uint16_t triangleType, uint16_t indent,
                     TRIANGLELIST& list, const std::string& material);

// Lays out the character or string, generates its triangles and writes the whole file.
// Returns ERR_NONE, or the first failure of a mesh builder (nothing is written then).
uint16_t OutputObjects(std::ostream& out, TTFont& font, const AmbrelOptions& options);

#endif
