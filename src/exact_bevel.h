// The exact bevel path: a side's face outline moved inwards along its corner bisectors by the face
// cut (the ring), and the bevel as the band of quads between each outline edge at its wall level
// and the ring edge in the face plane. It serves a glyph only where the insets stay sound, which
// InsetsFit decides.
#ifndef AMBREL_EXACT_BEVEL_H
#define AMBREL_EXACT_BEVEL_H

#include <cstdint>
#include <vector>

#include "build_common.h"
#include "polygon.h"
#include "walls.h"

// The rings of one contour; empty polygons for a bevel that is not built.
struct ContourRings {
    POLYGON front;
    POLYGON back;
};

// The rings of the sides whose bevel is built, from the outlines as polygonized (untranslated),
// placed by `placement`, in the face planes.
std::vector<ContourRings> BuildRings(const std::vector<POLYGON>& outlines,
                                     const BevelSettings& bevel, const VECTOR& placement,
                                     const WallLevels& levels);

// Appends the ring bevel triangles of the sides that `bevel` builds, outline by outline and edge
// by edge, along the walls whose normals BuildWalls gave for the placed outlines. Returns
// ERR_NONE or ERR_OUT_OF_MEMORY.
uint16_t BuildRingBevels(const std::vector<POLYGON>& outlines,
                         const std::vector<ContourRings>& rings,
                         const std::vector<WallNormals>& walls, const WallLevels& levels,
                         const BevelSettings& bevel, TRIANGLELIST& frontBevelTriangles,
                         TRIANGLELIST& backBevelTriangles);

// Whether the bisector insets of the outlines by `cut` keep the exact faces and bevels sound: every
// inset loop simple and of its outline's winding, every inset edge running as its outline edge
// runs, no inset meeting another inset or any outline, and the insets nested as their outlines
// are. Contours of fewer than three points carry no face and no wall and are passed over.
bool InsetsFit(const std::vector<POLYGON>& outlines, double cut);

#endif
