/*
 * Finds the closest pair of an outline point and a hole point by trying them all, then splices the
 * hole into the outline at that pair. Both point lists are closed rings, so the neighbours of the
 * first and last outline points wrap around.
 */
#include "support/reference_combine.h"

#include <cmath>

namespace {

double length(const VECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

VECTOR minus(const VECTOR& a, const VECTOR& b) { return VECTOR(a.x - b.x, a.y - b.y, a.z - b.z); }

// Unit vector from outline point i towards point k; the zero vector when they coincide.
VECTOR unitTowards(const std::vector<VECTOR>& outline, size_t i, size_t k) {
    const VECTOR d = minus(outline[k], outline[i]);
    const double l = length(d);
    if (l == 0) return VECTOR();
    return VECTOR(d.x / l, d.y / l, d.z / l);
}

}  // namespace

std::vector<VECTOR> ReferenceCombine(const std::vector<VECTOR>& outline,
                                     const std::vector<VECTOR>& hole) {
    const size_t n = outline.size(), m = hole.size();
    if (n == 0 || m == 0) return outline;
    double best = 1e30;
    size_t bi = 0, bj = 0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < m; ++j) {
            const VECTOR v = minus(hole[j], outline[i]);
            const double d = length(v);
            // On a tie the new bridge vector is measured against the unit directions to the
            // neighbours of both outline points, and the new pair wins only with the strictly
            // smaller sum. At the same outline point both sums are equal, so the earlier hole
            // point stays.
            if (d == best) {
                const VECTOR ai = unitTowards(outline, i, i == 0 ? n - 1 : i - 1);
                const VECTOR bI = unitTowards(outline, i, i + 1 == n ? 0 : i + 1);
                const VECTOR aBest = unitTowards(outline, bi, bi == 0 ? n - 1 : bi - 1);
                const VECTOR bBest = unitTowards(outline, bi, bi + 1 == n ? 0 : bi + 1);
                if (length(minus(v, ai)) + length(minus(v, bI)) <
                    length(minus(v, bBest)) + length(minus(v, aBest))) {
                    bi = i;
                    bj = j;
                    best = d;
                }
            } else if (d < best) {
                bi = i;
                bj = j;
                best = d;
            }
        }
    }
    // With four outline points, three hole points, bi = 1 and bj = 2 this gives O0 O1 H2 H0 H1 H2
    // O1 O2 O3: both bridge ends occur twice, hence n + m + 2 points.
    std::vector<VECTOR> joined(outline.begin(), outline.begin() + static_cast<long>(bi) + 1);
    joined.insert(joined.end(), hole.begin() + static_cast<long>(bj), hole.end());
    joined.insert(joined.end(), hole.begin(), hole.begin() + static_cast<long>(bj) + 1);
    joined.insert(joined.end(), outline.begin() + static_cast<long>(bi), outline.end());
    return joined;
}
