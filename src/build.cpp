#include "build.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Contour polygonization

// One contour point in em units, with whether it lies on the curve.
struct ContourPoint {
    VECTOR p;
    bool on = false;
};

// The point halfway between u and v, in all three components.
VECTOR mid(const VECTOR& u, const VECTOR& v) {
    return VECTOR((u.x + v.x) / 2, (u.y + v.y) / 2, (u.z + v.z) / 2);
}

bool equalPoints(const VECTOR& a, const VECTOR& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The contour's points divided by unitsPerEm, in outline order, arranged so that the walk starts
// on the curve: at the first on-curve point, or, for a contour made only of control points, at
// the implied on-curve point between its last and first points.
std::vector<ContourPoint> contourPoints(const TTFont& font, uint16_t glyph, uint16_t contour,
                                        double z) {
    const uint16_t n = font.NumPoints(glyph, contour);
    const double s = font.unitsPerEm;
    std::vector<ContourPoint> points;
    points.reserve(static_cast<size_t>(n) + 1);
    for (uint16_t p = 0; p < n; ++p) {
        ContourPoint point;
        point.p = VECTOR(font.PointX(glyph, contour, p) / s, font.PointY(glyph, contour, p) / s,
                         z / s);
        point.on = font.PointType(glyph, contour, p) == ON_CURVE;
        points.push_back(point);
    }
    if (points.empty() || points.front().on) return points;

    size_t firstOn = 0;
    while (firstOn < points.size() && !points[firstOn].on) ++firstOn;
    if (firstOn < points.size()) {
        std::rotate(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(firstOn),
                    points.end());
        return points;
    }
    ContourPoint implied;
    implied.p = mid(points.back().p, points.front().p);
    implied.on = true;
    points.insert(points.begin(), implied);
    return points;
}

// Walks the contour and hands every straight-edge start point and every quadratic arc to the
// sink. The counting pass and the filling pass both use this walk, so they cannot disagree.
template <class Sink>
void walkContour(const std::vector<ContourPoint>& points, Sink& sink) {
    const size_t n = points.size();
    size_t i = 1;
    while (i < n) {
        const ContourPoint& a = points[i - 1];
        const ContourPoint& b = points[i];
        const ContourPoint& c = points[i + 1 < n ? i + 1 : 0];
        if (a.on && b.on) {
            sink.point(a.p);
            if (i == n - 1) sink.point(b.p);
            i += 1;
        } else if (!b.on && c.on) {
            sink.arc(a.on ? a.p : mid(a.p, b.p), b.p, c.p);
            if (i + 2 == n) sink.point(c.p);
            i += 2;
        } else if (!b.on) {
            sink.arc(a.on ? a.p : mid(a.p, b.p), b.p, mid(b.p, c.p));
            i += 1;
        } else {
            // An on-curve point after a control point has already been emitted as an arc's end.
            i += 1;
        }
    }
}

class CountingSink {
public:
    explicit CountingSink(uint16_t resolution) : r(resolution) {}
    void point(const VECTOR&) { ++count; }
    void arc(const VECTOR&, const VECTOR&, const VECTOR&) { count += r; }
    size_t count = 0;

private:
    size_t r;
};

class FillingSink {
public:
    FillingSink(uint16_t resolution, std::vector<VECTOR>& target) : r(resolution), out(target) {}
    void point(const VECTOR& p) { out.push_back(p); }
    // The arc's start and its r - 1 interior points; its end is the start of what follows.
    void arc(const VECTOR& p0, const VECTOR& p1, const VECTOR& p2) {
        for (uint16_t j = 0; j < r; ++j) {
            out.push_back(ApproximateQuadraticSpline(p0, p1, p2, double(j) / double(r)));
        }
    }

private:
    uint16_t r;
    std::vector<VECTOR>& out;
};

// ---------------------------------------------------------------------------------------------
// Depth levels

// The front and back planes of the solid for the zpos setting.
struct FacePlanes {
    double zFront;
    double zBack;
};

FacePlanes facePlanes(const AmbrelOptions& options) {
    const double d = options.depth;
    if (options.zPosition == BACK) return {d, 0.0};
    if (options.zPosition == CENTER) return {d / 2, -d / 2};
    return {0.0, -d};
}

// The face planes and the levels between which the walls run: the side cuts shorten the walls
// only while their bevel is on.
struct WallLevels {
    double zFront;
    double zFrontWall;
    double zBackWall;
    double zBack;
};

WallLevels wallLevels(const AmbrelOptions& options) {
    const FacePlanes planes = facePlanes(options);
    WallLevels levels;
    levels.zFront = planes.zFront;
    levels.zBack = planes.zBack;
    levels.zFrontWall = options.frontBevelOn ? planes.zFront - options.frontSideCut : planes.zFront;
    levels.zBackWall = options.backBevelOn ? planes.zBack + options.backSideCut : planes.zBack;
    return levels;
}

// ---------------------------------------------------------------------------------------------
// Faces

// A polygon of fewer than three points encloses nothing: it is neither an outline nor a hole.
bool enclosesArea(const POLYGON& polygon) { return polygon.numpoints() >= 3; }

// How polygon l stands to polygon k in the containment matrix.
constexpr uint8_t SAME = 0;
constexpr uint8_t OUTSIDE = 1;
constexpr uint8_t INSIDE = 2;
constexpr uint8_t JOINED = 3;

// The containment of every pair of polygons that enclose area; any other polygon stands OUTSIDE
// every polygon. Only the polygons that enclose area take room, so that a glyph of many empty
// or one-point contours costs neither a matrix of their square nor a pass over it.
class ContainmentMatrix {
public:
    explicit ContainmentMatrix(const std::vector<POLYGON>& reference) : slot(reference.size(), NONE) {
        for (size_t i = 0; i < reference.size(); ++i) {
            if (!enclosesArea(reference[i])) continue;
            slot[i] = areas.size();
            areas.push_back(i);
        }
        entries.assign(areas.size() * areas.size(), OUTSIDE);
    }
    // The polygons that enclose area, in contour order.
    const std::vector<size_t>& polygonsWithArea() const { return areas; }
    uint8_t at(size_t k, size_t l) const {
        if (k == l) return SAME;
        if (slot[k] == NONE || slot[l] == NONE) return OUTSIDE;
        return entries[slot[k] * areas.size() + slot[l]];
    }
    // k and l must both enclose area.
    void set(size_t k, size_t l, uint8_t relation) { entries[slot[k] * areas.size() + slot[l]] = relation; }

private:
    static constexpr size_t NONE = static_cast<size_t>(-1);
    std::vector<size_t> slot;
    std::vector<size_t> areas;
    std::vector<uint8_t> entries;
};

// Fills the matrix from the first point of each polygon against the edges of every other.
void classify(const std::vector<POLYGON>& reference, ContainmentMatrix& matrix) {
    for (size_t k : matrix.polygonsWithArea()) {
        for (size_t l : matrix.polygonsWithArea()) {
            if (k != l && reference[l].isInside(reference[k])) matrix.set(k, l, INSIDE);
        }
    }
}

bool contains(const ContainmentMatrix& matrix, size_t k, size_t l) {
    return matrix.at(k, l) == INSIDE || matrix.at(k, l) == JOINED;
}

// A hole l inside outline k belongs to k directly unless a third contour lies between them.
// A contour that lies between counts whether or not l has already been joined into it: a hole
// joined into two outlines would be cut out of both faces, and the outer face then usually has
// no ear left.
bool isDirectHole(const ContainmentMatrix& matrix, size_t k, size_t l) {
    for (size_t m : matrix.polygonsWithArea()) {
        if (m == k || m == l) continue;
        if (contains(matrix, m, l) && contains(matrix, k, m)) return false;
    }
    return true;
}

// Outlines, and counter-clockwise contours that lie in no other contour, become faces; holes
// inside some contour are part of their outline's face.
bool isFace(const POLYGON& polygon, const ContainmentMatrix& matrix, size_t i) {
    if (!enclosesArea(polygon)) return false;
    if (polygon.orientation == 0) return true;
    for (size_t k : matrix.polygonsWithArea()) {
        if (contains(matrix, k, i)) return false;
    }
    return true;
}

uint16_t triangulateFace(POLYGON& polygon, const VECTOR& offset, double z,
                         const AmbrelOptions& options, TRIANGLELIST& list) {
    polygon.Translate(offset);
    polygon.SetDepth(z);
    return polygon.Triangulate(list, options.verbose);
}

uint16_t createFaces(const TTFont& font, uint16_t glyphIndex, const AmbrelOptions& options,
                     VECTOR offset, TRIANGLELIST& frontFaceTriangles,
                     TRIANGLELIST& backFaceTriangles) {
    const bool front = options.frontFaceOn != 0;
    const bool back = options.backFaceOn != 0;
    if (!front && !back) return ERR_NONE;
    const int16_t contours = font.NumContours(glyphIndex);
    const FacePlanes planes = facePlanes(options);
    if (contours < 1) return ERR_NONE;
    const size_t n = static_cast<size_t>(contours);

    std::vector<POLYGON> frontPolygons(front ? n : 0);
    std::vector<POLYGON> backPolygons(back ? n : 0);

    for (size_t i = 0; i < n; ++i) {
        const uint16_t contour = static_cast<uint16_t>(i);
        if (front) {
            PolygonizeContour(font, glyphIndex, contour, options.resolution, planes.zFront,
                              frontPolygons[i]);
            frontPolygons[i].Shrink(options.frontFaceCut);
        }
        if (back) {
            PolygonizeContour(font, glyphIndex, contour, options.resolution, planes.zBack,
                              backPolygons[i]);
            backPolygons[i].Shrink(options.backFaceCut);
        }
    }

    // Containment and winding are decided once, on one set, and applied to both.
    const std::vector<POLYGON>& reference = front ? frontPolygons : backPolygons;
    ContainmentMatrix matrix(reference);
    classify(reference, matrix);

    for (size_t k : matrix.polygonsWithArea()) {
        if (reference[k].orientation != 0) continue;
        for (size_t l : matrix.polygonsWithArea()) {
            if (matrix.at(k, l) != INSIDE || reference[l].orientation != 1) continue;
            if (!isDirectHole(matrix, k, l)) continue;
            if (front) frontPolygons[k].Combine(frontPolygons[l]);
            if (back) backPolygons[k].Combine(backPolygons[l]);
            matrix.set(k, l, JOINED);
        }
    }

    for (size_t i = 0; i < n; ++i) {
        if (front && isFace(frontPolygons[i], matrix, i)) {
            uint16_t status = triangulateFace(frontPolygons[i], offset, planes.zFront, options,
                                              frontFaceTriangles);
            if (status != ERR_NONE) return status;
        }
        if (back && isFace(backPolygons[i], matrix, i)) {
            uint16_t status = triangulateFace(backPolygons[i], offset, planes.zBack, options,
                                              backFaceTriangles);
            if (status != ERR_NONE) return status;
        }
    }
    return ERR_NONE;
}

// ---------------------------------------------------------------------------------------------
// Side walls and bevels

// The face direction, +z: the front of the solid is its larger z.
VECTOR faceDirection() { return VECTOR(0.0, 0.0, 1.0); }

bool isFinite(const VECTOR& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The point p moved to depth z.
VECTOR at(const VECTOR& p, double z) { return VECTOR(p.x, p.y, z); }

// v normalised, or the fallback where v has no direction.
VECTOR unitOr(const VECTOR& v, const VECTOR& fallback) {
    VECTOR unit = v.Normalized();
    return isFinite(unit) ? unit : fallback;
}

// The outward normal of every edge j -> j + 1 of an outline: the edge direction turned a quarter
// turn to the left. An edge without a direction (its two ends equal) has no normal.
struct EdgeNormals {
    std::vector<VECTOR> normal;
    std::vector<bool> defined;
};

EdgeNormals edgeNormals(const std::vector<VECTOR>& points) {
    const size_t n = points.size();
    const VECTOR zAxis = faceDirection();
    EdgeNormals edges;
    edges.normal.resize(n);
    edges.defined.resize(n);
    for (size_t j = 0; j < n; ++j) {
        VECTOR u = (points[(j + 1) % n] - points[j]).Normalized();
        edges.normal[j] = Cross(zAxis, u);
        edges.defined[j] = isFinite(edges.normal[j]);
    }
    return edges;
}

// The nearest edge before (step n - 1) or after (step 1) edge j that has a normal; edge j itself
// has one, so the search ends.
size_t neighbourEdge(const EdgeNormals& edges, size_t j, size_t step) {
    const size_t n = edges.normal.size();
    size_t e = (j + step) % n;
    while (!edges.defined[e]) e = (e + step) % n;
    return e;
}

double turnAngle(const VECTOR& a, const VECTOR& b) {
    double q = Dot(a, b);
    if (q < -1) {
        q = -1;
    } else if (q > 1) {
        q = 1;
    }
    return std::acos(q);
}

// The wall normal at a corner between two edges: shared by both walls when the outline turns by
// less than the threshold, the wall's own edge normal otherwise.
VECTOR cornerNormal(const VECTOR& first, const VECTOR& second, const VECTOR& own,
                    double threshold) {
    if (turnAngle(first, second) < threshold) return unitOr(first + second, own);
    return own;
}

struct BevelSettings {
    bool buildFront;
    bool buildBack;
    bool flat;
    double ffc, fsc, bfc, bsc;
};

BevelSettings bevelSettings(const AmbrelOptions& options) {
    BevelSettings bevel;
    bevel.ffc = options.frontFaceCut;
    bevel.fsc = options.frontSideCut;
    bevel.bfc = options.backFaceCut;
    bevel.bsc = options.backSideCut;
    bevel.buildFront = bevel.ffc != 0 || bevel.fsc != 0;
    bevel.buildBack = bevel.bfc != 0 || bevel.bsc != 0;
    bevel.flat = options.bevelType == FLAT;
    return bevel;
}

// A ring: the untranslated outline offset by the face cut, placed, in its face plane.
void buildRing(const POLYGON& outline, double cut, const VECTOR& placement, double z,
               POLYGON& ring) {
    if (cut != 0) {
        outline.Shrink(ring, cut);
    } else {
        ring = outline;
    }
    ring.Translate(placement);
    ring.SetDepth(z);
}

using TrianglePtr = std::unique_ptr<TRIANGLE>;

TrianglePtr triangle(const VECTOR& v1, const VECTOR& v2, const VECTOR& v3, const VECTOR& n1,
                     const VECTOR& n2, const VECTOR& n3) {
    return std::make_unique<TRIANGLE>(v1, v2, v3, n1, n2, n3);
}

// Appends the triangles in order; false when a node cannot be allocated.
bool append(TRIANGLELIST& list, TrianglePtr& first, TrianglePtr& second) {
    return list.Add(std::move(first)) == 1 && list.Add(std::move(second)) == 1;
}

// The rings of one contour; empty polygons for a bevel that is not built.
struct ContourRings {
    POLYGON front;
    POLYGON back;
};

// The wall triangles of every edge of one outline and, in the same pass, its bevel triangles.
uint16_t buildContourSides(const POLYGON& outline, const ContourRings& rings,
                           const WallLevels& z, const BevelSettings& bevel, double threshold,
                           TRIANGLELIST& frontBevelTriangles, TRIANGLELIST& backBevelTriangles,
                           TRIANGLELIST& sideTriangles) {
    const std::vector<VECTOR>& p = outline.vertices;
    const size_t n = p.size();
    if (n < 3) return ERR_NONE;
    const EdgeNormals edges = edgeNormals(p);
    const VECTOR zAxis = faceDirection();
    // The back face normal: the face direction negated component by component (so its x and y
    // are negative zeros).
    const VECTOR backAxis(-zAxis.x, -zAxis.y, -zAxis.z);

    for (size_t j = 0; j < n; ++j) {
        // An edge of zero length has no wall; the walls beside it meet across it.
        if (!edges.defined[j]) continue;
        const size_t next = (j + 1) % n;
        const VECTOR& pCur = p[j];
        const VECTOR& pNext = p[next];
        const VECTOR& nPrev = edges.normal[neighbourEdge(edges, j, n - 1)];
        const VECTOR& nEdge = edges.normal[j];
        const VECTOR& nNext = edges.normal[neighbourEdge(edges, j, 1)];
        const VECTOR nStart = cornerNormal(nPrev, nEdge, nEdge, threshold);
        const VECTOR nEnd = cornerNormal(nEdge, nNext, nEdge, threshold);

        TrianglePtr wall1 = triangle(at(pCur, z.zFrontWall), at(pCur, z.zBackWall),
                                     at(pNext, z.zBackWall), nStart, nStart, nEnd);
        TrianglePtr wall2 = triangle(at(pCur, z.zFrontWall), at(pNext, z.zBackWall),
                                     at(pNext, z.zFrontWall), nStart, nEnd, nEnd);

        TrianglePtr front1, front2, back1, back2;
        if (bevel.buildFront) {
            const VECTOR fStart = unitOr(bevel.fsc * zAxis + bevel.ffc * nStart, zAxis);
            const VECTOR fEnd = unitOr(bevel.fsc * zAxis + bevel.ffc * nEnd, zAxis);
            const VECTOR f0 = at(rings.front.vertices[j], z.zFront);
            const VECTOR f1 = at(rings.front.vertices[next], z.zFront);
            const VECTOR wf0 = at(pCur, z.zFrontWall);
            const VECTOR wf1 = at(pNext, z.zFrontWall);
            if (bevel.flat) {
                front1 = triangle(f0, f1, wf0, fStart, fEnd, fStart);
                front2 = triangle(f1, wf0, wf1, fEnd, fStart, fEnd);
            } else {
                front1 = triangle(f0, f1, wf0, zAxis, zAxis, nStart);
                front2 = triangle(f1, wf0, wf1, zAxis, nStart, nEnd);
            }
        }
        if (bevel.buildBack) {
            const VECTOR bStart = unitOr(bevel.bfc * nStart - bevel.bsc * zAxis, backAxis);
            const VECTOR bEnd = unitOr(bevel.bfc * nEnd - bevel.bsc * zAxis, backAxis);
            const VECTOR wb0 = at(pCur, z.zBackWall);
            const VECTOR wb1 = at(pNext, z.zBackWall);
            const VECTOR b0 = at(rings.back.vertices[j], z.zBack);
            const VECTOR b1 = at(rings.back.vertices[next], z.zBack);
            if (bevel.flat) {
                back1 = triangle(wb0, b0, wb1, bStart, bStart, bEnd);
                back2 = triangle(b0, b1, wb1, bStart, bEnd, bEnd);
            } else {
                back1 = triangle(wb0, b0, wb1, nStart, backAxis, nEnd);
                back2 = triangle(b0, b1, wb1, backAxis, backAxis, nEnd);
            }
        }

        if (!append(sideTriangles, wall1, wall2)) return ERR_OUT_OF_MEMORY;
        if (bevel.buildFront && !append(frontBevelTriangles, front1, front2)) {
            return ERR_OUT_OF_MEMORY;
        }
        if (bevel.buildBack && !append(backBevelTriangles, back1, back2)) {
            return ERR_OUT_OF_MEMORY;
        }
    }
    return ERR_NONE;
}

uint16_t createSides(const TTFont& font, uint16_t glyphIndex, const AmbrelOptions& options,
                     VECTOR placement, TRIANGLELIST& frontBevelTriangles,
                     TRIANGLELIST& backBevelTriangles, TRIANGLELIST& sideTriangles) {
    const int16_t contours = font.NumContours(glyphIndex);
    if (contours <= 0) return ERR_NONE;
    const size_t n = static_cast<size_t>(contours);
    const WallLevels levels = wallLevels(options);
    const BevelSettings bevel = bevelSettings(options);

    std::vector<POLYGON> outlines(n);
    std::vector<ContourRings> rings(n);

    // First pass: the outlines and, from them before they are placed, the rings.
    for (size_t i = 0; i < n; ++i) {
        PolygonizeContour(font, glyphIndex, static_cast<uint16_t>(i), options.resolution, 0.0,
                          outlines[i]);
        if (bevel.buildFront) {
            buildRing(outlines[i], bevel.ffc, placement, levels.zFront, rings[i].front);
        }
        if (bevel.buildBack) {
            buildRing(outlines[i], bevel.bfc, placement, levels.zBack, rings[i].back);
        }
        outlines[i].Translate(placement);
    }

    // Second pass: walls and bevels, contour by contour, edge by edge.
    for (size_t i = 0; i < n; ++i) {
        uint16_t status = buildContourSides(outlines[i], rings[i], levels, bevel,
                                            options.smoothingThreshold, frontBevelTriangles,
                                            backBevelTriangles, sideTriangles);
        if (status != ERR_NONE) return status;
    }
    return ERR_NONE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public stages

VECTOR ApproximateQuadraticSpline(VECTOR p0, VECTOR p1, VECTOR p2, double t) {
    const double a = (1 - t) * (1 - t);
    const double b = 2 * t * (1 - t);
    const double c = t * t;
    return VECTOR(a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y, p0.z);
}

void PolygonizeContour(const TTFont& font, uint16_t glyph, uint16_t contour, uint16_t resolution,
                       double z, POLYGON& polygon) {
    const int16_t contours = font.NumContours(glyph);
    if (contours <= 0 || contour >= contours) return;

    const std::vector<ContourPoint> points = contourPoints(font, glyph, contour, z);
    CountingSink counter(resolution);
    walkContour(points, counter);

    std::vector<VECTOR> vertices;
    vertices.reserve(counter.count);
    FillingSink filler(resolution, vertices);
    walkContour(points, filler);

    // A contour whose last point repeats its first would otherwise close twice.
    if (vertices.size() >= 2 && equalPoints(vertices.back(), vertices.front())) {
        vertices.pop_back();
    }
    polygon.vertices = std::move(vertices);
    if (!polygon.vertices.empty()) polygon.Correct();
    polygon.orientation = polygon.vertices.empty() ? 1 : polygon.findOrientation();
}

uint16_t CreateFaces(const TTFont& font, uint16_t glyphIndex, const AmbrelOptions& options,
                     VECTOR offset, TRIANGLELIST& frontFaceTriangles,
                     TRIANGLELIST& backFaceTriangles) {
    try {
        return createFaces(font, glyphIndex, options, offset, frontFaceTriangles,
                           backFaceTriangles);
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
}

uint16_t CreateSides(const TTFont& font, uint16_t glyphIndex, const AmbrelOptions& options,
                     VECTOR placement, TRIANGLELIST& frontBevelTriangles,
                     TRIANGLELIST& backBevelTriangles, TRIANGLELIST& sideTriangles) {
    try {
        return createSides(font, glyphIndex, options, placement, frontBevelTriangles,
                           backBevelTriangles, sideTriangles);
    } catch (const std::bad_alloc&) {
        return ERR_OUT_OF_MEMORY;
    }
}
