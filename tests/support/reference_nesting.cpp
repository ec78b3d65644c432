/*
 * Fills a matrix of pairwise inside tests first and derives the holders, the holes and the face
 * flags from it alone. The loops run in rising index order, so the index lists come out sorted.
 */
#include "support/reference_nesting.h"

#include <cstdint>

Nesting ReferenceNesting(const std::vector<POLYGON>& polygons) {
    const size_t n = polygons.size();
    // inside[k][l]: polygon l's first point lies inside polygon k, both enclosing area.
    std::vector<std::vector<bool>> inside(n, std::vector<bool>(n, false));
    for (size_t k = 0; k < n; ++k) {
        for (size_t l = 0; l < n; ++l) {
            inside[k][l] = k != l && enclosesArea(polygons[k]) && enclosesArea(polygons[l]) &&
                           polygons[l].isInside(polygons[k]);
        }
    }
    Nesting nesting;
    nesting.holders.assign(n, {});
    nesting.holes.assign(n, {});
    nesting.face.assign(n, 0);
    for (size_t l = 0; l < n; ++l) {
        for (size_t k = 0; k < n; ++k) {
            if (inside[k][l]) nesting.holders[l].push_back(static_cast<uint32_t>(k));
        }
    }
    for (size_t k = 0; k < n; ++k) {
        if (!enclosesArea(polygons[k]) || polygons[k].orientation != 0) continue;
        for (size_t l = 0; l < n; ++l) {
            if (!inside[k][l] || polygons[l].orientation != 1) continue;
            bool direct = true;
            // A polygon m lying between k and l makes l indirect. With 0 around 1 around 2 around
            // 3, hole 3 is inside outline 0, but m = 1 rules that pair out, and 3 goes to outline
            // 2.
            for (size_t m = 0; m < n; ++m) {
                if (m != k && m != l && inside[m][l] && inside[k][m]) direct = false;
            }
            if (direct) nesting.holes[k].push_back(static_cast<uint32_t>(l));
        }
    }
    for (size_t i = 0; i < n; ++i) {
        bool held = false;
        for (size_t k = 0; k < n; ++k) held = held || inside[k][i];
        // Orientation 0 gets a face even when held; another orientation gets one only when nothing
        // holds it.
        nesting.face[i] = enclosesArea(polygons[i]) && (polygons[i].orientation == 0 || !held);
    }
    return nesting;
}
