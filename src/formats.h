// The output formats: one record per format with its option keyword, its title in the run
// summary, its default file name, whether its file is binary, and its writer. The option parser,
// the driver's summary and the file writing all look formats up here, so a new format is one
// new record and its writer.
//
// Two kinds of writer exist. The renderer formats (RAW to RAD) write the five triangle groups as
// the builders made them, framed by the format's texts. The mesh formats (STL to 3MF) write the
// welded, oriented and checked mesh that the mesh step (mesh.h) makes of the same groups.
#ifndef AMBREL_FORMATS_H
#define AMBREL_FORMATS_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ambrel.h"
#include "geometry.h"
#include "layout.h"

// The five triangle groups of a text object, in the fixed order in which they are visited.
constexpr int GROUP_FRONT_FACES = 0;
constexpr int GROUP_BACK_FACES = 1;
constexpr int GROUP_FRONT_BEVELS = 2;
constexpr int GROUP_BACK_BEVELS = 3;
constexpr int GROUP_SIDES = 4;
constexpr int GROUP_COUNT = 5;

// Where one character's triangles end in each group: the groups' counts once the character was
// built. The characters' triangles follow each other in every list in character order.
class CharacterSpan {
public:
    uint32_t code = 0;  // the character the glyph stands for (Unicode when the text is shaped)
    int32_t ends[GROUP_COUNT] = {};
};

// The triangles of a text object (or of one glyph), one list per group, and the character each
// triangle belongs to. The lists own their triangles.
class TriangleGroups {
public:
    TRIANGLELIST lists[GROUP_COUNT];
    std::vector<CharacterSpan> characters;

    TRIANGLELIST& operator[](int group) { return lists[group]; }
    const TRIANGLELIST& operator[](int group) const { return lists[group]; }
    // Records that the triangles added so far belong to characters up to `code`.
    void EndCharacter(uint32_t code);
    // Deletes every triangle and forgets the characters.
    void Empty();
};

// Whether `group` is written (and counted in the header total): its part is switched on and, for
// a bevel, at least one of its two cuts is not 0.
bool IsGroupPresent(const AmbrelOptions& options, int group);

class ObjectMesh;
class TriangleStyle;

// Writes one triangle's text in a renderer format at `end` and answers the end of the text.
using TriangleText = char* (*)(char* end, const TRIANGLE& triangle, const TriangleStyle& style);

// Writes a renderer format's whole file from the groups.
using GroupsWriter = void (*)(std::ostream& out, const AmbrelOptions& options,
                              const TriangleGroups& groups, const BOUNDINGBOX& box);
// Writes a mesh format's whole file from the checked mesh. Answers false when the file could
// not be made (the program reports it as a failed write).
using MeshWriter = bool (*)(std::ostream& out, const AmbrelOptions& options,
                            const ObjectMesh& mesh);

class FormatRecord {
public:
    uint16_t code;
    const char* keyword;          // the value of `format` that selects it
    const char* title;            // shown after "Object Format:   " in the summary
    const char* defaultFileName;  // written when no `output` word names the file
    bool binary;
    TriangleText triangleText;    // set for the renderer formats
    GroupsWriter writeGroups;     // set for the renderer formats
    MeshWriter writeMesh;         // set for the mesh formats
};

// The number of formats, and each record in the table's order (renderer formats first).
constexpr size_t FORMAT_COUNT = 11;
const FormatRecord& FormatAt(size_t index);

// The record of a format code, or null for a code that is no format.
const FormatRecord* FindFormat(uint16_t code);
// The record whose keyword is `keyword` (compared exactly), or null.
const FormatRecord* FindFormatKeyword(const std::string& keyword);

#endif
