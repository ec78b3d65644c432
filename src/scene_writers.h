// Scene files of the six renderer formats: each triangle's text in the format's syntax, and each
// file's framing (header, groups with their labels and textures, POV's box and declaration).
#ifndef AMBREL_SCENE_WRITERS_H
#define AMBREL_SCENE_WRITERS_H

#include <cstdint>
#include <ostream>
#include <string>

#include "ambrel.h"
#include "formats.h"
#include "geometry.h"
#include "layout.h"

// How one triangle's text is written: the triangle type's normals, the number of significant
// digits, the Radiance material, the indent and the triangle's position in its list.
class TriangleStyle {
public:
    bool smooth = false;
    int digits = 6;
    const std::string* material = nullptr;
    const std::string* indent = nullptr;
    int32_t index = 0;
};

// The text of one triangle in each renderer format, written at `end` (which has room for the
// longest triangle text); each answers the end of what it wrote.
char* RawTriangleText(char* end, const TRIANGLE& triangle, const TriangleStyle& style);
char* PovTriangleText(char* end, const TRIANGLE& triangle, const TriangleStyle& style);
char* RibTriangleText(char* end, const TRIANGLE& triangle, const TriangleStyle& style);
char* DxfTriangleText(char* end, const TRIANGLE& triangle, const TriangleStyle& style);
char* VividTriangleText(char* end, const TRIANGLE& triangle, const TriangleStyle& style);
char* RadTriangleText(char* end, const TRIANGLE& triangle, const TriangleStyle& style);

// Writes every non-degenerate triangle of `list` in the syntax of `format`, with the number
// precision of `out`. `indent` spaces start each triangle; `material` names the Radiance
// material (empty: "text_mat"). A format without a per-triangle syntax writes nothing.
void OutputTriangles(std::ostream& out, uint16_t format, uint16_t triangleType, uint16_t indent,
                     const TRIANGLELIST& list, const std::string& material);

// The whole file of each renderer format: the header with the total of the present groups'
// triangles (degenerate ones included), each present group framed by its format's texts (RAW
// writes all five lists), and for POV the bounding-box constants and the object declaration.
// Numbers use the precision of `out`, which the caller sets.
void WriteRawFile(std::ostream& out, const AmbrelOptions& options, const TriangleGroups& groups,
                  const BOUNDINGBOX& box);
void WritePovFile(std::ostream& out, const AmbrelOptions& options, const TriangleGroups& groups,
                  const BOUNDINGBOX& box);
void WriteRibFile(std::ostream& out, const AmbrelOptions& options, const TriangleGroups& groups,
                  const BOUNDINGBOX& box);
void WriteDxfFile(std::ostream& out, const AmbrelOptions& options, const TriangleGroups& groups,
                  const BOUNDINGBOX& box);
void WriteVividFile(std::ostream& out, const AmbrelOptions& options,
                    const TriangleGroups& groups, const BOUNDINGBOX& box);
void WriteRadFile(std::ostream& out, const AmbrelOptions& options, const TriangleGroups& groups,
                  const BOUNDINGBOX& box);

// Writes the whole file of `options.outputFormat` when it is a renderer format; any other code
// writes nothing.
void WriteTextObject(std::ostream& out, const AmbrelOptions& options, const TriangleGroups& groups,
                     const BOUNDINGBOX& box);

#endif
