#include "walls.h"

#include <cassert>
#include <cmath>
#include <cstddef>

namespace {

// The outward normal of every edge of an outline; `defined` is false for an edge without a
// direction.
struct EdgeNormals {
    std::vector<VECTOR> normal;
    std::vector<bool> defined;
};

EdgeNormals edgeNormals(const std::vector<VECTOR>& points) {
    const size_t n = points.size();
    const VECTOR zAxis = FaceDirection();
    EdgeNormals edges;
    edges.normal.resize(n);
    edges.defined.resize(n);
    for (size_t j = 0; j < n; ++j) {
        VECTOR u = (points[(j + 1) % n] - points[j]).Normalized();
        edges.normal[j] = Cross(zAxis, u);
        edges.defined[j] = IsFinite(edges.normal[j]);
    }
    return edges;
}

// The nearest edge before (step n - 1) or after (step 1) edge j that has a normal; edge j itself
// has one, so the search ends.
size_t neighbourEdge(const EdgeNormals& edges, size_t j, size_t step) {
    const size_t n = edges.normal.size();
    assert(edges.defined[j]);
    size_t e = (j + step) % n;
    while (!edges.defined[e]) e = (e + step) % n;
    return e;
}

// The angle between two unit normals, from 0 (no turn) to a half turn (the outline runs straight
// back); rounding can leave their dot product a little outside [-1, 1].
double turnAngle(const VECTOR& a, const VECTOR& b) {
    double q = Dot(a, b);
    if (q < -1) {
        q = -1;
    } else if (q > 1) {
        q = 1;
    }
    const double angle = std::acos(q);
    assert(angle >= 0 && angle <= 3.1415926535897932);
    return angle;
}

// The wall normal at a corner between two edges: shared by both walls when the outline turns by
// less than the threshold, the wall's own edge normal otherwise.
VECTOR cornerNormal(const VECTOR& first, const VECTOR& second, const VECTOR& own,
                    double threshold) {
    if (turnAngle(first, second) < threshold) return UnitOr(first + second, own);
    return own;
}

// The wall quad of edge j: from its start to its end at the front wall level, down to the back
// wall level, and the start's normal on both start corners.
constexpr QuadSplit kWallSplit = {{0, 1, 2}, {0, 2, 3}};

Quad wallQuad(const VECTOR& pCur, const VECTOR& pNext, const WallLevels& z,
              const VECTOR& nStart, const VECTOR& nEnd) {
    Quad q;
    q.v[0] = AtDepth(pCur, z.zFrontWall);
    q.v[1] = AtDepth(pCur, z.zBackWall);
    q.v[2] = AtDepth(pNext, z.zBackWall);
    q.v[3] = AtDepth(pNext, z.zFrontWall);
    q.n[0] = q.n[1] = nStart;
    q.n[2] = q.n[3] = nEnd;
    return q;
}

// The walls of one placed outline; its wall normals go to `normals`.
uint16_t buildOutlineWalls(const POLYGON& outline, const WallLevels& z, double threshold,
                           TRIANGLELIST& sideTriangles, WallNormals& normals) {
    const std::vector<VECTOR>& p = outline.vertices;
    const size_t n = p.size();
    normals.start.assign(n, VECTOR());
    normals.end.assign(n, VECTOR());
    normals.built.assign(n, false);
    if (n < 3) return ERR_NONE;
    const EdgeNormals edges = edgeNormals(p);
    for (size_t j = 0; j < n; ++j) {
        // An edge of zero length has no wall; the walls beside it meet across it.
        if (!edges.defined[j]) continue;
        const VECTOR& nPrev = edges.normal[neighbourEdge(edges, j, n - 1)];
        const VECTOR& nEdge = edges.normal[j];
        const VECTOR& nNext = edges.normal[neighbourEdge(edges, j, 1)];
        normals.start[j] = cornerNormal(nPrev, nEdge, nEdge, threshold);
        normals.end[j] = cornerNormal(nEdge, nNext, nEdge, threshold);
        normals.built[j] = true;

        TrianglePtr wall1, wall2;
        SplitQuad(wallQuad(p[j], p[(j + 1) % n], z, normals.start[j], normals.end[j]),
                  kWallSplit, wall1, wall2);
        if (!AppendPair(sideTriangles, wall1, wall2)) return ERR_OUT_OF_MEMORY;
    }
    return ERR_NONE;
}

}  // namespace

uint16_t BuildWalls(const std::vector<POLYGON>& outlines, const WallLevels& levels,
                    double threshold, TRIANGLELIST& sideTriangles,
                    std::vector<WallNormals>& normals) {
    normals.resize(outlines.size());
    for (size_t i = 0; i < outlines.size(); ++i) {
        const uint16_t status =
            buildOutlineWalls(outlines[i], levels, threshold, sideTriangles, normals[i]);
        if (status != ERR_NONE) return status;
    }
    return ERR_NONE;
}
