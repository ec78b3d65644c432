#include "faces.h"

// A polygon of fewer than three points encloses nothing: joined into an outline as a hole it
// would only add a spike or a slit of no width, which the ear clipper often cannot cut, so it
// takes no part in the faces.
bool IsFace(const POLYGON& polygon, const Nesting& nesting, size_t i) {
    if (!enclosesArea(polygon)) return false;
    if (polygon.orientation == 0) return true;
    return nesting.holders[i].empty();
}

// The face polygons start as copies of the flattened contours: their depth is set when each face
// is cut into ears, and no step before that depends on it.
void PrepareFaces(const std::vector<POLYGON>& contours, const AmbrelOptions& options,
                  FaceSets& sets) {
    const bool front = options.frontFaceOn != 0;
    const bool back = options.backFaceOn != 0;
    const size_t n = sets.n;
    sets.front.resize(front ? n : 0);
    sets.back.resize(back ? n : 0);
    for (size_t i = 0; i < n; ++i) {
        if (front) {
            sets.front[i] = contours[i];
            sets.front[i].Shrink(options.frontFaceCut);
        }
        if (back) {
            sets.back[i] = contours[i];
            sets.back[i].Shrink(options.backFaceCut);
        }
    }

    // Containment and winding are decided once, on one set, and applied to both.
    // Each hole is joined into every outline that holds it directly, in contour order.
    const std::vector<POLYGON>& reference = front ? sets.front : sets.back;
    sets.nesting = FindNesting(reference);
    for (size_t k = 0; k < n; ++k) {
        for (uint32_t l : sets.nesting.holes[k]) {
            if (front) sets.front[k].Combine(sets.front[l]);
            if (back) sets.back[k].Combine(sets.back[l]);
        }
    }
}

namespace {

uint16_t triangulateFace(POLYGON& polygon, const VECTOR& offset, double z, Progress* spinner,
                         TRIANGLELIST& list) {
    polygon.Translate(offset);
    polygon.SetDepth(z);
    return polygon.Triangulate(list, spinner);
}

}  // namespace

uint16_t CutFaces(FaceSets& sets, const VECTOR& placement, const double (&z)[2],
                  Progress* spinner, bool (&cut)[2], TRIANGLELIST* const (&lists)[2],
                  EarFailure onFailure) {
    std::vector<POLYGON>* const polygons[2] = {&sets.front, &sets.back};
    for (size_t i = 0; i < sets.n; ++i) {
        for (int s = 0; s < 2; ++s) {
            if (!cut[s] || !IsFace((*polygons[s])[i], sets.nesting, i)) continue;
            const uint16_t status =
                triangulateFace((*polygons[s])[i], placement, z[s], spinner, *lists[s]);
            if (status == ERR_TRIANGULATE && onFailure == EarFailure::DropSide) {
                // The spinner character standing when the ear search gave up is taken back.
                if (spinner) spinner->TakeBack();
                cut[s] = false;
                lists[s]->Empty();
            } else if (status != ERR_NONE) {
                return status;
            }
        }
    }
    return ERR_NONE;
}
