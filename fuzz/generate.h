// What both fuzz targets do with a loaded font: generate into memory and check the file.
#ifndef AMBREL_FUZZ_GENERATE_H
#define AMBREL_FUZZ_GENERATE_H

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <map>
#include <utility>

#include "ambrel.h"
#include "formats.h"
#include "mesh.h"
#include "output.h"
#include "support/non_finite.h"
#include "truetype.h"

namespace fuzz {


// Runs generation as the driver does, into memory. A file with a number that is not finite is
// a finding: the run stops with a report, as a sanitizer would.
inline void generateAndCheck(TTFont& font, const AmbrelOptions& options) {
    std::ostringstream out;
    const uint16_t status = OutputObjects(out, font, options);
    if (status != ERR_NONE && status != ERR_TRIANGULATE && status != ERR_OUT_OF_MEMORY) {
        std::fprintf(stderr, "OutputObjects returned the unexpected status %u\n", unsigned{status});
        std::abort();
    }
    if (status != ERR_NONE && !out.str().empty()) {
        std::fprintf(stderr, "OutputObjects failed with status %u but wrote %zu bytes\n",
                     unsigned{status}, out.str().size());
        std::abort();
    }
    // The mesh formats are binary or name the object on a line of its own; generateMeshAndCheck
    // looks at their numbers.
    const FormatRecord* format = FindFormat(options.outputFormat);
    const bool meshFormat = format != nullptr && format->writeMesh != nullptr;
    if (!meshFormat && HoldsNonFiniteNumber(out.str())) {
        std::fprintf(stderr, "the generated file holds a number that is not finite:\n%s\n",
                     out.str().substr(0, 4000).c_str());
        std::abort();
    }
}

// The self-check's verdict, checked again the plain way: a character it passes must use every
// edge once in each direction, hold no triangle without area and enclose a positive volume.
inline void recheckVerdict(const CharacterMesh& character) {
    if (!character.failure.empty()) return;
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    // The volume is summed about the first corner, as the self-check sums a shell's: about
    // another point the rounding of a very thin solid could tip its sign.
    const VECTOR origin = character.triangles.empty()
                              ? VECTOR()
                              : character.positions[character.triangles[0].corners[0]];
    double volume = 0;
    for (const MeshTriangle& t : character.triangles) {
        const VECTOR& a = character.positions[t.corners[0]];
        const VECTOR& b = character.positions[t.corners[1]];
        const VECTOR& c = character.positions[t.corners[2]];
        if (Cross(a - b, c - b).Length() < DEGENERATE_CROSS) {
            std::fprintf(stderr, "a degenerate triangle passed the self-check\n");
            std::abort();
        }
        volume += Dot(a - origin, Cross(b - origin, c - origin));
        for (int k = 0; k < 3; ++k) ++edges[{t.corners[k], t.corners[(k + 1) % 3]}];
    }
    for (const auto& edge : edges) {
        const auto reverse = edges.find({edge.first.second, edge.first.first});
        if (edge.second != 1 || reverse == edges.end() || reverse->second != 1) {
            std::fprintf(stderr, "an unpaired edge passed the self-check\n");
            std::abort();
        }
    }
    // With several shells each has its own positive volume; the sum is checked for one.
    if (character.shells == 1 && !(volume > 0)) {
        std::fprintf(stderr, "a solid without positive volume passed the self-check\n");
        std::abort();
    }
}

// Generates as the driver does, makes the mesh of the mesh formats and writes the file into
// memory; checks the self-check's verdict on every character and the file's size (STL) or
// numbers (OBJ).
inline void generateMeshAndCheck(TTFont& font, const AmbrelOptions& options) {
    TriangleGroups groups;
    BOUNDINGBOX box;
    const uint16_t status = GenerateTextObject(font, options, groups, box);
    if (status != ERR_NONE) return;
    ObjectMesh mesh;
    BuildMesh(groups, options, mesh);
    size_t triangles = 0;
    for (const CharacterMesh& character : mesh.characters) {
        recheckVerdict(character);
        triangles += character.triangles.size();
    }
    const FormatRecord* format = FindFormat(options.outputFormat);
    std::ostringstream out;
    if (!format || !format->writeMesh || !format->writeMesh(out, options, mesh)) {
        std::fprintf(stderr, "the mesh writer of format %u failed\n", unsigned{options.outputFormat});
        std::abort();
    }
    if (options.outputFormat == STL && out.str().size() != 84 + 50 * triangles) {
        std::fprintf(stderr, "the STL file holds %zu bytes for %zu triangles\n", out.str().size(),
                     triangles);
        std::abort();
    }
    if (options.outputFormat == OBJ && HoldsNonFiniteNumber(out.str())) {
        std::fprintf(stderr, "the OBJ file holds a number that is not finite\n");
        std::abort();
    }
}

}  // namespace fuzz

#endif
