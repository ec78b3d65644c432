/*
 * Holds the fixed table of output formats with the lookups over it, and keeps count of which
 * triangles belong to which character and group. Both searches walk the table from the top and
 * return pointers into it, so a record stays valid for the whole run and is never freed by the
 * caller. A record has either the two group functions or the mesh writer, with null for the rest,
 * so code must know which kind it holds before calling through it.
 */
#include "formats.h"

#include "mesh_writers.h"
#include "scene_writers.h"

namespace {

// The renderer formats keep the file name "ambrel.inc" of the program's first formats; each mesh
// format gets the extension its readers look for.
const FormatRecord FORMATS[] = {
    {RAW, "RAW", "RAW", "ambrel.inc", false, RawTriangleText, WriteRawFile, nullptr},
    {POV, "POV", "POV-Ray 2.x", "ambrel.inc", false, PovTriangleText, WritePovFile, nullptr},
    {RIB, "RIB", "RenderMan RIB", "ambrel.inc", false, RibTriangleText, WriteRibFile, nullptr},
    {DXF, "DXF", "AutoCad DXF", "ambrel.inc", false, DxfTriangleText, WriteDxfFile, nullptr},
    {VIVID, "VIVID", "Vivid 2.0", "ambrel.inc", false, VividTriangleText, WriteVividFile,
     nullptr},
    {RAD, "RAD", "Radiance 2.x", "ambrel.inc", false, RadTriangleText, WriteRadFile, nullptr},
    {STL, "STL", "Binary STL", "ambrel.stl", true, nullptr, nullptr, WriteStlFile},
    {OBJ, "OBJ", "Wavefront OBJ", "ambrel.obj", false, nullptr, nullptr, WriteObjFile},
    {PLY, "PLY", "Binary PLY", "ambrel.ply", true, nullptr, nullptr, WritePlyFile},
    {GLB, "GLB", "glTF 2.0 binary", "ambrel.glb", true, nullptr, nullptr, WriteGlbFile},
    {THREE_MF, "3MF", "3D Manufacturing Format", "ambrel.3mf", true, nullptr, nullptr,
     Write3mfFile},
};

// FormatAt indexes the table unchecked, so a record added without raising FORMAT_COUNT has to stop
// the build here.
static_assert(sizeof FORMATS / sizeof FORMATS[0] == FORMAT_COUNT, "FORMAT_COUNT counts the table");

}  // namespace

const FormatRecord& FormatAt(size_t index) { return FORMATS[index]; }

// Call this once a character's triangles are all added. The ends are running totals: if a group
// holds 10 triangles after the first character and 14 after the second, the second owns positions
// 10 to 13.
void TriangleGroups::EndCharacter(uint32_t code) {
    CharacterSpan span;
    span.code = code;
    for (int group = 0; group < GROUP_COUNT; ++group) span.ends[group] = lists[group].count;
    characters.push_back(span);
}

void TriangleGroups::Empty() {
    for (TRIANGLELIST& list : lists) list.Empty();
    characters.clear();
}

bool IsGroupPresent(const AmbrelOptions& options, int group) {
    switch (group) {
        case GROUP_FRONT_FACES: return options.frontFaceOn != 0;
        case GROUP_BACK_FACES: return options.backFaceOn != 0;
        case GROUP_FRONT_BEVELS:
            // Cuts are compared with 0 rather than tested for being positive, so a negative cut
            // also counts as a bevel.
            return options.frontBevelOn != 0 &&
                   (options.frontFaceCut != 0 || options.frontSideCut != 0);
        case GROUP_BACK_BEVELS:
            return options.backBevelOn != 0 &&
                   (options.backFaceCut != 0 || options.backSideCut != 0);
        case GROUP_SIDES: return options.sidesOn != 0;
    }
    // A number outside the five groups counts as absent.
    return false;
}

const FormatRecord* FindFormat(uint16_t code) {
    for (const FormatRecord& format : FORMATS) {
        if (format.code == code) return &format;
    }
    return nullptr;
}

const FormatRecord* FindFormatKeyword(const std::string& keyword) {
    for (const FormatRecord& format : FORMATS) {
        if (keyword == format.keyword) return &format;
    }
    return nullptr;
}
