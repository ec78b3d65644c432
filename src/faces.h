// The front and back faces of a glyph: its contours cut back by the face cuts, joined into face
// polygons (each outline with the holes it holds directly) and cut into ears in their face planes.
//
// Notation: outlines, and counter-clockwise contours that lie in no other contour, become faces;
// holes inside some contour are part of their outline's face. Containment and winding are decided
// once, on one side's polygons, and applied to both.
#ifndef AMBREL_FACES_H
#define AMBREL_FACES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ambrel.h"
#include "nesting.h"
#include "polygon.h"
#include "progress.h"

// The face polygons of one glyph, cut back by the face cuts, classified on the reference set and
// with every hole joined into the outline that holds it directly.
class FaceSets {
public:
    explicit FaceSets(size_t count) : n(count) {}
    size_t n;
    std::vector<POLYGON> front;
    std::vector<POLYGON> back;
    Nesting nesting;
};

// Fills the face polygons of the sides whose face is on from the flattened contours.
void PrepareFaces(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                  FaceSets& sets);

// Whether polygon i of a face set becomes a face of its own.
bool IsFace(const POLYGON& polygon, const Nesting& nesting, size_t i);

// How CutFaces meets a face without ears.
enum class EarFailure {
    // The status ERR_TRIANGULATE is returned at once.
    Stop,
    // That side is given up: its list is emptied, `cut` cleared for it, the spinner character
    // left standing is taken back, and the other side goes on.
    DropSide,
};

// Cuts the faces of the sides with `cut` set into ears, placed by `placement` in the planes `z`
// (front, back), into `lists` (front, back): contour by contour, the front polygon and then the
// back one. Returns ERR_NONE, ERR_OUT_OF_MEMORY or (with EarFailure::Stop) ERR_TRIANGULATE.
uint16_t CutFaces(FaceSets& sets, const VECTOR& placement, const double (&z)[2],
                  Progress* spinner, bool (&cut)[2], TRIANGLELIST* const (&lists)[2],
                  EarFailure onFailure);

#endif
