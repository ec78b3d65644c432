// What the glyph builders share: the depth levels of the solid, the bevel settings of its two
// sides, and the small helpers that make triangles and append them.
//
// Notation: the front of the solid is its larger z (the face direction +z); a side's "face cut"
// insets its face, its "side cut" shortens the walls while its bevel is on.
#ifndef AMBREL_BUILD_COMMON_H
#define AMBREL_BUILD_COMMON_H

#include <memory>
#include <new>
#include <utility>

#include "ambrel.h"
#include "geometry.h"
#include "progress.h"

// The front and back planes of the solid for the zpos setting.
struct FacePlanes {
    double zFront;
    double zBack;
};

FacePlanes FacePlanesOf(const AmbrelOptions& options);

// The face planes and the levels between which the walls run: the side cuts shorten the walls
// only while their bevel is on.
struct WallLevels {
    double zFront;
    double zFrontWall;
    double zBackWall;
    double zBack;
};

WallLevels WallLevelsOf(const AmbrelOptions& options);

// The cuts of both sides, whether each side's bevel has any (a cut that is not 0), and whether
// the bevels are FLAT.
struct BevelSettings {
    bool buildFront;
    bool buildBack;
    bool flat;
    double ffc, fsc, bfc, bsc;
};

BevelSettings BevelSettingsOf(const AmbrelOptions& options);

// The spinner of the ear cutting goes to `progress` when the run is verbose.
Progress* SpinnerOf(const AmbrelOptions& options, Progress* progress);

// The face direction, +z: the front of the solid is its larger z.
inline VECTOR FaceDirection() { return VECTOR(0.0, 0.0, 1.0); }

// The point p moved to depth z.
inline VECTOR AtDepth(const VECTOR& p, double z) { return VECTOR(p.x, p.y, z); }

// v normalised, or the fallback where v has no direction.
inline VECTOR UnitOr(const VECTOR& v, const VECTOR& fallback) {
    VECTOR unit = v.Normalized();
    return IsFinite(unit) ? unit : fallback;
}

using TrianglePtr = std::unique_ptr<TRIANGLE>;

inline TrianglePtr MakeTriangle(const VECTOR& v1, const VECTOR& v2, const VECTOR& v3,
                                const VECTOR& n1, const VECTOR& n2, const VECTOR& n3) {
    return std::make_unique<TRIANGLE>(v1, v2, v3, n1, n2, n3);
}

// Appends the triangles in order; false when a node cannot be allocated.
inline bool AppendPair(TRIANGLELIST& list, TrianglePtr& first, TrianglePtr& second) {
    return list.Add(std::move(first)) == 1 && list.Add(std::move(second)) == 1;
}

// Appends one triangle of the robust faces and bevels. A node that cannot be allocated fails as
// every other allocation of that path does, with std::bad_alloc, which CreateGlyph reports as
// ERR_OUT_OF_MEMORY.
inline void AddOrThrow(TRIANGLELIST& list, TrianglePtr triangle) {
    if (list.Add(std::move(triangle)) != 1) throw std::bad_alloc();
}

// A quad of a wall or a ring bevel: four corners with their normals, cut into two triangles
// along one of its diagonals as `split` names their corners.
class Quad {
public:
    VECTOR v[4];
    VECTOR n[4];
};

using QuadSplit = int[2][3];

// The two triangles of the quad; the caller appends them with AppendPair.
inline void SplitQuad(const Quad& q, const QuadSplit& split, TrianglePtr& first,
                      TrianglePtr& second) {
    const int(&a)[3] = split[0];
    const int(&b)[3] = split[1];
    first = MakeTriangle(q.v[a[0]], q.v[a[1]], q.v[a[2]], q.n[a[0]], q.n[a[1]], q.n[a[2]]);
    second = MakeTriangle(q.v[b[0]], q.v[b[1]], q.v[b[2]], q.n[b[0]], q.n[b[1]], q.n[b[2]]);
}

#endif
