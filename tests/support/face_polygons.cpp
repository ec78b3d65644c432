/*
 * Polygonizes every contour, works out which contour lies inside which, joins holes (orientation
 * 1) into the outlines (orientation 0) directly around them, and collects the faces. The nesting
 * table is complete before the first Combine, and holes are read from an untouched copy, so a join
 * changes neither.
 */
#include "support/face_polygons.h"

#include "build.h"
#include "support/font_contours.h"

namespace {

// Fewer than three points enclose nothing, so such a contour neither nests nor becomes a face.
bool enclosesArea(const POLYGON& polygon) { return polygon.numpoints() >= 3; }

}  // namespace

std::vector<POLYGON> FacePolygons(const TTFont& font, uint16_t glyph, uint16_t resolution,
                                  double z) {
    const int16_t contours = font.NumContours(glyph);
    if (contours < 1) return {};
    const size_t n = static_cast<size_t>(contours);
    std::vector<POLYGON> polygons(n);
    for (size_t i = 0; i < n; ++i)
        PolygonizeFontContour(font, glyph, static_cast<uint16_t>(i), resolution, z, polygons[i]);

    // inside[k][l]: contour l lies inside contour k (decided on the unjoined polygons).
    std::vector<std::vector<bool>> inside(n, std::vector<bool>(n, false));
    for (size_t k = 0; k < n; ++k)
        for (size_t l = 0; l < n; ++l)
            inside[k][l] = k != l && enclosesArea(polygons[k]) && enclosesArea(polygons[l]) &&
                           polygons[l].isInside(polygons[k]) != 0;
    auto insideAny = [&](size_t l) {
        for (size_t k = 0; k < n; ++k)
            if (inside[k][l]) return true;
        return false;
    };
    // If contour 0 holds 1 and 1 holds 2, then 2 is not direct in 0, because m = 1 lies between
    // them.
    auto isDirect = [&](size_t k, size_t l) {
        for (size_t m = 0; m < n; ++m)
            if (m != k && m != l && inside[m][l] && inside[k][m]) return false;
        return true;
    };

    const std::vector<POLYGON> unjoined = polygons;
    for (size_t k = 0; k < n; ++k) {
        if (!enclosesArea(polygons[k]) || polygons[k].orientation != 0) continue;
        for (size_t l = 0; l < n; ++l)
            if (inside[k][l] && unjoined[l].orientation == 1 && isDirect(k, l))
                polygons[k].Combine(unjoined[l]);
    }

    std::vector<POLYGON> faces;
    for (size_t i = 0; i < n; ++i) {
        if (!enclosesArea(polygons[i])) continue;
        // A hole inside another contour is no face of its own; only a lone one is.
        if (polygons[i].orientation == 1 && insideAny(i)) continue;
        polygons[i].SetDepth(z);
        faces.push_back(polygons[i]);
    }
    return faces;
}
