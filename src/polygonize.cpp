#include "polygonize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// One contour point in em units, with whether it lies on the curve.
struct ContourPoint {
    VECTOR p;
    bool on = false;
    bool cubic = false;  // a CUBIC_CONTROL point
};

// The point halfway between u and v, in all three components.
VECTOR mid(const VECTOR& u, const VECTOR& v) {
    return VECTOR((u.x + v.x) / 2, (u.y + v.y) / 2, (u.z + v.z) / 2);
}

bool equalPoints(const VECTOR& a, const VECTOR& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The contour's points divided by unitsPerEm, in outline order, arranged so that the walk starts
// on the curve: at the first on-curve point, or, for a contour made only of control points, at
// the implied on-curve point between its last and first points.
std::vector<ContourPoint> contourPoints(const CONTOUR& contour, uint16_t unitsPerEm, double z) {
    const double s = unitsPerEm;
    std::vector<ContourPoint> points;
    points.reserve(contour.points.size() + 1);
    for (const POINT& source : contour.points) {
        ContourPoint point;
        point.p = VECTOR(source.x / s, source.y / s, z / s);
        point.on = source.type == ON_CURVE;
        point.cubic = source.type == CUBIC_CONTROL;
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

// Whether the arc from on-curve point a over b and c is cubic: b and c are its two CUBIC_CONTROL
// points and d, its end, lies on the curve. Control points in any other arrangement are walked
// as quadratic ones.
bool isCubicArc(const ContourPoint& a, const ContourPoint& b, const ContourPoint& c,
                const ContourPoint& d) {
    return a.on && b.cubic && c.cubic && d.on;
}

// Walks the contour and hands every straight-edge start point, every quadratic arc and every
// cubic arc to the sink. The counting pass and the filling pass both use this walk, so they
// cannot disagree.
template <class Sink>
void walkContour(const std::vector<ContourPoint>& points, Sink& sink) {
    const size_t n = points.size();
    size_t i = 1;
    while (i < n) {
        const ContourPoint& a = points[i - 1];
        const ContourPoint& b = points[i];
        const ContourPoint& c = points[i + 1 < n ? i + 1 : 0];
        const ContourPoint& d = points[(i + 2) % n];
        if (isCubicArc(a, b, c, d)) {
            sink.cubic(a.p, b.p, c.p, d.p);
            if (i + 3 == n) sink.point(d.p);
            i += 3;
        } else if (a.on && b.on) {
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
    void cubic(const VECTOR&, const VECTOR&, const VECTOR&, const VECTOR&) { count += r; }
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
    // The same for a cubic arc from p0 over p1 and p2 to p3.
    void cubic(const VECTOR& p0, const VECTOR& p1, const VECTOR& p2, const VECTOR& p3) {
        for (uint16_t j = 0; j < r; ++j) {
            out.push_back(ApproximateCubicSpline(p0, p1, p2, p3, double(j) / double(r)));
        }
    }

private:
    uint16_t r;
    std::vector<VECTOR>& out;
};

}  // namespace

VECTOR ApproximateQuadraticSpline(VECTOR p0, VECTOR p1, VECTOR p2, double t) {
    const double a = (1 - t) * (1 - t);
    const double b = 2 * t * (1 - t);
    const double c = t * t;
    return VECTOR(a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y, p0.z);
}

VECTOR ApproximateCubicSpline(VECTOR p0, VECTOR p1, VECTOR p2, VECTOR p3, double t) {
    const double u = 1 - t;
    const double a = u * u * u;
    const double b = 3 * t * u * u;
    const double c = 3 * t * t * u;
    const double d = t * t * t;
    return VECTOR(a * p0.x + b * p1.x + c * p2.x + d * p3.x,
                  a * p0.y + b * p1.y + c * p2.y + d * p3.y, p0.z);
}

void PolygonizeContour(const CONTOUR& contour, uint16_t unitsPerEm, uint16_t resolution, double z,
                       POLYGON& polygon) {
    const std::vector<ContourPoint> points = contourPoints(contour, unitsPerEm, z);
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

void FlattenGlyph(const GLYPH& glyph, uint16_t unitsPerEm, uint16_t resolution,
                  std::vector<POLYGON>& contours) {
    contours.clear();
    if (glyph.numberOfContours <= 0) return;
    contours.resize(static_cast<size_t>(glyph.numberOfContours));
    // A contour the record lacks flattens as an empty one.
    const CONTOUR missing;
    for (size_t i = 0; i < contours.size(); ++i) {
        const CONTOUR& contour = i < glyph.contours.size() ? glyph.contours[i] : missing;
        PolygonizeContour(contour, unitsPerEm, resolution, 0.0, contours[i]);
    }
}
