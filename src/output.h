// Scene file output: per-triangle syntax of the six formats, the layout and generation of the
// text object, and the framing of each file format.
#ifndef AMBREL_OUTPUT_H
#define AMBREL_OUTPUT_H

#include <cstdint>
#include <ostream>
#include <string>

#include "ambrel.h"
#include "geometry.h"
#include "layout.h"
#include "truetype.h"

// Appends `value` formatted exactly as C's "%.*g" with `precision` significant digits
// (6 when precision is 0).
void AppendNumber(std::string& text, double value, int precision);

// Writes every non-degenerate triangle of `list` in the syntax of `format`, with the number
// precision of `out`. `indent` spaces start each triangle; `material` names the Radiance
// material (empty: "text_mat").
void OutputTriangles(std::ostream& out, uint16_t format, uint16_t triangleType, uint16_t indent,
                     TRIANGLELIST& list, const std::string& material);

// The five triangle groups of a text object, in the fixed order in which they are written.
constexpr int GROUP_FRONT_FACES = 0;
constexpr int GROUP_BACK_FACES = 1;
constexpr int GROUP_FRONT_BEVELS = 2;
constexpr int GROUP_BACK_BEVELS = 3;
constexpr int GROUP_SIDES = 4;
constexpr int GROUP_COUNT = 5;

// Whether `group` is written (and counted in the header total): its part is switched on and, for
// a bevel, at least one of its two cuts is not 0.
bool IsGroupPresent(const AmbrelOptions& options, int group);

// Writes the whole file in `options.outputFormat`: the header with the total of the present
// groups' triangles (degenerate ones included), each present group framed by its format's texts
// (RAW writes all five lists), and for POV the bounding-box constants and the object declaration.
// `groups` are the five lists in group order (a null entry counts as an empty list); numbers use
// the precision of `out`, which the caller sets. A format code outside the six writes nothing.
void WriteTextObject(std::ostream& out, const AmbrelOptions& options, TRIANGLELIST* groups[5],
                     const BOUNDINGBOX& box);

// Lays out the character or string, generates its triangles and writes the whole file.
// Returns ERR_NONE, or the failure of the layout (ERR_OUT_OF_MEMORY, or ERR_OPEN_FAILED when
// shaping cannot open the font's file) or the first failure of a mesh builder (nothing is
// written then).
uint16_t OutputObjects(std::ostream& out, TTFont& font, const AmbrelOptions& options);

#endif
