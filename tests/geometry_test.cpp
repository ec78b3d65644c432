/*
 * Pins down the geometry that glyph solids are made of: vectors, triangle lists, polygons with
 * their winding, ear cutting, hole joining and offsetting, and regions bounded by loops of integer
 * points. Most polygon tests run a table of named cases and compare coordinates exactly, so the
 * order of points and triangles is part of what is checked. Orientation 1 means counter-clockwise
 * and 0 clockwise, and ear cutting and offsetting both depend on it. The region tests instead
 * check properties of the result, such as area, shared edges and distances, and leave the order of
 * triangles open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grid_region.h"
#include "polygon.h"

namespace {

// A triangle whose first vertex carries a tag, so that a walk can tell triangles apart.
std::unique_ptr<TRIANGLE> TaggedTriangle(double tag) {
    return std::make_unique<TRIANGLE>(VECTOR(tag, 0, 0), VECTOR(), VECTOR(), VECTOR(), VECTOR(),
                                      VECTOR());
}

// Walks the list the way its readers do: `count` steps from `first`, never past `last`.
std::vector<double> WalkTags(const TRIANGLELIST& list) {
    // The count bounds the walk and the step is skipped at `last`, so a count that is too high
    // repeats the last tag instead of following a null link. An empty list never touches its null
    // first node.
    std::vector<double> tags;
    const TRIANGLENODE* node = list.first.get();
    for (int32_t i = 0; i < list.count; ++i) {
        tags.push_back(node->triangle->vertex1.x);
        if (node != list.last) node = node->next.get();
    }
    return tags;
}

// A polygon from its points, its orientation found from them as for a polygonized contour.
POLYGON MakePolygon(std::initializer_list<VECTOR> points) {
    return POLYGON(std::vector<VECTOR>(points));
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Holds copies of the corners, so the values stay usable after the list has released its
// triangles.
struct Corners {
    VECTOR v1, v2, v3;
};

std::vector<Corners> TrianglesOf(const TRIANGLELIST& list) {
    std::vector<Corners> corners;
    // Follows the links to the null at the end and ignores `count`, which makes it independent of
    // the counted walk in WalkTags.
    for (const TRIANGLENODE* node = list.first.get(); node; node = node->next.get())
        corners.push_back({node->triangle->vertex1, node->triangle->vertex2, node->triangle->vertex3});
    return corners;
}

// Exact comparison: -0.0 equals 0.0, and a coordinate that is not a number equals nothing, itself
// included.
bool SamePoint(const VECTOR& p, const VECTOR& q) { return p.x == q.x && p.y == q.y && p.z == q.z; }

::testing::AssertionResult SameTriangles(const std::vector<Corners>& actual,
                                         const std::vector<Corners>& expected) {
    // The sizes are compared first, so that indexing `expected` below stays in range. Corners are
    // matched position by position: the same triangle started at another corner counts as
    // different, because that order reaches the output.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << actual.size() << " triangles instead of " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        if (!SamePoint(actual[i].v1, expected[i].v1) || !SamePoint(actual[i].v2, expected[i].v2) ||
            !SamePoint(actual[i].v3, expected[i].v3))
            return ::testing::AssertionFailure() << "triangle " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

// Twice the signed area of a triangle in the x-y plane.
double TwiceArea(const Corners& t) {
    // Positive for a counter-clockwise triangle: (0, 0), (1, 0), (0, 1) gives 1 * 1 - 0 * 0 = 1.
    // Leaving out the halving keeps whole-number input exact.
    return (t.v2.x - t.v1.x) * (t.v3.y - t.v1.y) - (t.v3.x - t.v1.x) * (t.v2.y - t.v1.y);
}

// Runs Triangulate with the spinner on and returns what it wrote to standard output.
std::string SpinnerOf(const POLYGON& polygon, TRIANGLELIST& list, uint16_t& status) {
    ::testing::internal::CaptureStdout();
    // Capturing has to start before the progress object exists and end after the cut, so that all
    // it prints is caught. The status goes out through a reference because the return value is the
    // text.
    ConsoleProgress console;
    status = polygon.Triangulate(list, &console);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Vectors

TEST(Vector, ArithmeticIsComponentwise) {
    // The values are small binary fractions, so the sums and products are exact and can be
    // compared without a tolerance.
    VECTOR a(1, 2, 3);
    VECTOR b(-4, 0.5, 2);
    VECTOR sum = a + b;
    VECTOR difference = a - b;
    VECTOR scaled = 2.5 * a;
    EXPECT_EQ(sum.x, -3);
    EXPECT_EQ(sum.y, 2.5);
    EXPECT_EQ(sum.z, 5);
    EXPECT_EQ(difference.x, 5);
    EXPECT_EQ(difference.y, 1.5);
    EXPECT_EQ(difference.z, 1);
    EXPECT_EQ(scaled.x, 2.5);
    EXPECT_EQ(scaled.y, 5);
    EXPECT_EQ(scaled.z, 7.5);
    EXPECT_EQ(Dot(a, b), -4 + 1 + 6);
    VECTOR defaulted;
    EXPECT_EQ(defaulted.x, 0);
    EXPECT_EQ(defaulted.y, 0);
    EXPECT_EQ(defaulted.z, 0);
}

TEST(Vector, CrossProductIsRightHanded) {
    VECTOR x = Cross(VECTOR(0, 1, 0), VECTOR(0, 0, 1));
    VECTOR y = Cross(VECTOR(0, 0, 1), VECTOR(1, 0, 0));
    VECTOR z = Cross(VECTOR(1, 0, 0), VECTOR(0, 1, 0));
    EXPECT_EQ(x.x, 1);
    EXPECT_EQ(y.y, 1);
    EXPECT_EQ(z.z, 1);
    // The unit vectors above fix the signs, and this pair with no zero component checks all the
    // terms: the result is (-3, 6, -3).
    VECTOR c = Cross(VECTOR(1, 2, 3), VECTOR(4, 5, 6));
    EXPECT_EQ(c.x, 2 * 6 - 3 * 5);
    EXPECT_EQ(c.y, 3 * 4 - 1 * 6);
    EXPECT_EQ(c.z, 1 * 5 - 2 * 4);
}

TEST(Vector, LengthAndNormalisation) {
    // Chosen because 9 + 16 + 144 = 169 has the exact root 13. The expected components are the
    // rounded quotients, so they are compared bit for bit.
    VECTOR v(3, 4, 12);
    EXPECT_EQ(v.Length(), 13);
    VECTOR u = v.Normalized();
    EXPECT_EQ(u.x, 3.0 / 13);
    EXPECT_EQ(u.y, 4.0 / 13);
    EXPECT_EQ(u.z, 12.0 / 13);
    // Normalisation is unguarded: the zero vector has no direction.
    VECTOR zero = VECTOR().Normalized();
    EXPECT_FALSE(std::isfinite(zero.x));
}

// ---------------------------------------------------------------------------------------------
// Triangle lists

TEST(TriangleList, NewAndEmptiedListsAreEmpty) {
    TRIANGLELIST list;
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    // Emptying a list that holds nothing must do no harm, since there is no node to release.
    list.Empty();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.first, nullptr);
}

TEST(TriangleList, FirstAddSetsFirstAndLast) {
    TRIANGLELIST list;
    std::unique_ptr<TRIANGLE> triangle = TaggedTriangle(7);
    // The address is taken before the move, as the smart pointer is null afterwards. It proves
    // that the list holds this very triangle and not a copy.
    TRIANGLE* added = triangle.get();
    ASSERT_EQ(list.Add(std::move(triangle)), 1);
    EXPECT_EQ(list.count, 1);
    ASSERT_NE(list.first, nullptr);
    EXPECT_EQ(list.first->triangle.get(), added);
    EXPECT_EQ(list.last, list.first.get());
    EXPECT_EQ(list.last->next, nullptr);
}

TEST(TriangleList, LaterAddsAppendAtTheEndAndLeaveTheEarlierNodes) {
    TRIANGLELIST list;
    list.Add(TaggedTriangle(1));
    // Raw node addresses are remembered to show that later additions neither move nor replace
    // earlier nodes. `last` points into the chain without owning it, so a moved node would leave
    // it dangling.
    TRIANGLENODE* first = list.first.get();
    list.Add(TaggedTriangle(2));
    TRIANGLENODE* second = list.last;
    list.Add(TaggedTriangle(3));
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.first.get(), first);
    EXPECT_EQ(first->next.get(), second);
    EXPECT_EQ(second->next.get(), list.last);
    EXPECT_EQ(list.last->triangle->vertex1.x, 3);
    EXPECT_EQ(list.last->next, nullptr);
}

TEST(TriangleList, WalkVisitsEveryTriangleInOrderAndStopsAtLast) {
    TRIANGLELIST list;
    list.Add(TaggedTriangle(1));
    EXPECT_EQ(WalkTags(list), std::vector<double>({1}));

    list.Add(TaggedTriangle(2));
    list.Add(TaggedTriangle(3));
    EXPECT_EQ(WalkTags(list), std::vector<double>({1, 2, 3}));
    // A walk only reads: walking again visits the same triangles.
    EXPECT_EQ(WalkTags(list), std::vector<double>({1, 2, 3}));
}

TEST(TriangleList, EmptiedListIsReusable) {
    TRIANGLELIST list;
    list.Add(TaggedTriangle(1));
    list.Add(TaggedTriangle(2));
    list.Empty();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.first, nullptr);
    // `last` has to be reset together with `first`; otherwise the next Add would append to a node
    // that has been released.
    EXPECT_EQ(list.last, nullptr);

    list.Add(TaggedTriangle(5));
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.last, list.first.get());
    EXPECT_EQ(WalkTags(list), std::vector<double>({5}));
}

// Releasing node by node must not recurse once per node: a million nodes would overflow the
// stack. The sanitizer build checks that nothing leaks.
TEST(TriangleList, MillionTrianglesAreBuiltAndReleased) {
    const int32_t million = 1000000;
    TRIANGLELIST list;
    // The tags run up to 999999 and a double holds such integers exactly, so the tag of the last
    // triangle shows that all were added in order.
    for (int32_t i = 0; i < million; ++i) ASSERT_EQ(list.Add(TaggedTriangle(i)), 1);
    EXPECT_EQ(list.count, million);
    EXPECT_EQ(list.last->triangle->vertex1.x, million - 1);
    list.Empty();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.first, nullptr);

    // The destructor releases a long list the same way.
    auto owned = std::make_unique<TRIANGLELIST>();
    for (int32_t i = 0; i < million; ++i) owned->Add(TaggedTriangle(i));
    // Runs the destructor on a list that was not emptied first, the other way in which a million
    // nodes are released.
    owned.reset();
}

// ---------------------------------------------------------------------------------------------
// Polygon predicates

TEST(Polygon, ConstructorTakesOverThePointsAndFindsTheWinding) {
    std::vector<VECTOR> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The buffer address is noted before the move. Moving a vector keeps its buffer, so an equal
    // address afterwards means that the points were taken over and not copied.
    const VECTOR* storage = points.data();
    POLYGON square(std::move(points));
    EXPECT_EQ(square.vertices.data(), storage);
    EXPECT_EQ(square.numpoints(), 4);
    EXPECT_EQ(square.orientation, 1);
}

TEST(Polygon, FindOrientation) {
    struct Case {
        const char* name;
        std::vector<VECTOR> points;
        int16_t orientation;
    };
    const Case cases[] = {
        {"counter-clockwise square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1},
        {"clockwise square", {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, 0},
        {"two points", {{0, 0, 0}, {3, 1, 0}}, 1},
        {"collinear points", {{0, 0, 0}, {1, 1, 0}, {3, 3, 0}}, 1},
        {"no points", {}, 1},
        {"not a number", {{0, 0, 0}, {kNaN, 0, 0}, {1, 1, 0}}, 0},
    };
    for (const Case& c : cases) {
        POLYGON polygon;
        // The points are assigned directly to an empty polygon, so the result comes from the call
        // below and not from the constructor. No area at all counts as counter-clockwise, while a
        // coordinate that is not a number gives 0.
        polygon.vertices = c.points;
        EXPECT_EQ(polygon.findOrientation(), c.orientation) << c.name;
    }
}

TEST(Polygon, FindDeterminant) {
    struct Case {
        const char* name;
        VECTOR a, b, c;
        int16_t turn;
    };
    // Three distinct points on one line count as a left turn, which lets ear cutting remove
    // straight corners of a counter-clockwise polygon. If two of the points are equal the answer
    // is 0. Equality covers all three coordinates, so a copy at another depth is a distinct point
    // and gives 1.
    const Case cases[] = {
        {"left turn", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 1},
        {"right turn", {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, 0},
        {"distinct collinear", {0, 0, 0}, {1, 1, 0}, {2, 2, 0}, 1},
        {"distinct collinear, turning back", {0, 0, 0}, {2, 2, 0}, {1, 1, 0}, 1},
        {"first equals second", {0, 0, 0}, {0, 0, 0}, {1, 1, 0}, 0},
        {"first equals third", {1, 1, 0}, {2, 2, 0}, {1, 1, 0}, 0},
        {"second equals third", {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, 0},
        {"all three equal", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, 0},
        {"negative zero equals zero", {0, 0, 0}, {-0.0, 0, 0}, {1, 1, 0}, 0},
        {"equal x and y at another depth", {0, 0, 0}, {0, 0, 1}, {1, 1, 0}, 1},
        {"not a number", {0, 0, 0}, {kNaN, 0, 0}, {1, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        POLYGON polygon = MakePolygon({c.a, c.b, c.c});
        EXPECT_EQ(polygon.findDeterminant(0, 1, 2), c.turn) << c.name;
    }
}

TEST(Polygon, FindDeterminantRejectsIndicesOutsideThePolygon) {
    POLYGON polygon = MakePolygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // Indices below zero or past the end give 0 instead of reading outside the points; the empty
    // polygon has no valid index at all.
    EXPECT_EQ(polygon.findDeterminant(0, 1, 3), 0);
    EXPECT_EQ(polygon.findDeterminant(-1, 1, 2), 0);
    EXPECT_EQ(POLYGON().findDeterminant(0, 0, 0), 0);
}

// The candidate ear is points 0, 1, 2 of a polygon whose winding is given; point 3 is the one
// tested against it.
TEST(Polygon, NoneInside) {
    const VECTOR clockwiseEar[] = {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}};
    const VECTOR counterClockwiseEar[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    struct Case {
        const char* name;
        int16_t orientation;
        VECTOR point;
        int16_t none;
    };
    // The two windings treat an edge differently: a point on it blocks a clockwise ear but not a
    // counter-clockwise one. A point at the position of the tip never blocks, whatever its depth.
    // Joining a hole repeats the bridge points, and such a copy must not keep its own corner from
    // being cut.
    const Case cases[] = {
        {"inside, clockwise", 0, {0.5, 0.5, 0}, 0},
        {"inside, counter-clockwise", 1, {0.5, 0.5, 0}, 0},
        {"outside, clockwise", 0, {3, 3, 0}, 1},
        {"outside, counter-clockwise", 1, {-1, 0.5, 0}, 1},
        {"on an edge, clockwise", 0, {1, 0, 0}, 0},
        {"on an edge, counter-clockwise", 1, {1, 0, 0}, 1},
        {"second copy of the tip, clockwise", 0, {0, 2, 0}, 1},
        {"second copy of the tip, counter-clockwise", 1, {2, 0, 0}, 1},
        {"tip position at another depth", 0, {0, 2, 5}, 1},
    };
    for (const Case& c : cases) {
        const VECTOR* ear = c.orientation == 0 ? clockwiseEar : counterClockwiseEar;
        POLYGON polygon;
        // Assembled by hand with the orientation from the table, because the constructor would
        // derive the winding from all four points, the tested one included.
        polygon.vertices = {ear[0], ear[1], ear[2], c.point};
        polygon.orientation = c.orientation;
        // The list holds the indices still in play and the count says how many of its entries are
        // read. Passing 3 leaves out index 3, the tested point, and so the ear is free.
        const long list[] = {0, 1, 2, 3};
        EXPECT_EQ(polygon.noneInside(0, 1, 2, 4, list), c.none) << c.name;
        // A point no longer in the list cannot block the ear.
        EXPECT_EQ(polygon.noneInside(0, 1, 2, 3, list), 1) << c.name;
    }
}

TEST(Polygon, NoneInsideIgnoresIndicesOutsideThePolygon) {
    POLYGON polygon = MakePolygon({{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {0.5, 0.5, 0}});
    // Index 3 lies inside the ear, while 99 and -4 lie outside the polygon. Reading three entries
    // sees only the ear's own corners and gives 1; reading all six meets index 3 and gives 0.
    const long list[] = {0, 1, 2, 3, 99, -4};
    EXPECT_EQ(polygon.noneInside(0, 1, 2, 3, list), 1);
    EXPECT_EQ(polygon.noneInside(0, 1, 2, 6, list), 0);
    // Without index 3 in the list only unusable indices are left, and these are passed over.
    const long outside[] = {0, 1, 2, 99, -4};
    EXPECT_EQ(polygon.noneInside(0, 1, 2, 5, outside), 1);
    // An ear corner outside the polygon is different from a listed index outside it: it makes the
    // answer 0, so such an ear is not cut. The empty polygon gives 0 for the same reason.
    EXPECT_EQ(polygon.noneInside(0, 1, 7, 4, list), 0);
    EXPECT_EQ(POLYGON().noneInside(0, 1, 2, 4, list), 0);
}

TEST(Polygon, Correct) {
    const VECTOR p(0, 0, 0), q(1, 0, 0), r(1, 1, 0), pDeeper(0, 0, 1);
    struct Case {
        const char* name;
        std::vector<VECTOR> points;
        std::vector<VECTOR> corrected;
    };
    // Runs of equal neighbours shrink to one point. The comparison does not wrap round, so a last
    // point equal to the first stays, and a difference in depth alone keeps both points.
    const Case cases[] = {
        {"run of three", {p, p, p, q, r}, {p, q, r}},
        {"first and last are not compared", {p, q, r, p}, {p, q, r, p}},
        {"repeat at the end", {p, q, q}, {p, q}},
        {"all equal", {r, r, r}, {r}},
        {"one point", {p}, {p}},
        {"no points", {}, {}},
        {"same position at another depth", {p, pDeeper, q}, {p, pDeeper, q}},
    };
    for (const Case& c : cases) {
        POLYGON polygon;
        polygon.vertices = c.points;
        polygon.Correct();
        // The assertion on the size protects the indexing below, as a wrong count would read past
        // one of the vectors.
        ASSERT_EQ(polygon.numpoints(), static_cast<long>(c.corrected.size())) << c.name;
        for (size_t i = 0; i < c.corrected.size(); ++i) {
            EXPECT_EQ(polygon.vertices[i].x, c.corrected[i].x) << c.name << " point " << i;
            EXPECT_EQ(polygon.vertices[i].y, c.corrected[i].y) << c.name << " point " << i;
            EXPECT_EQ(polygon.vertices[i].z, c.corrected[i].z) << c.name << " point " << i;
        }
    }
}

// Of two equal points the later one is kept, which shows when they differ in the sign of a zero.
TEST(Polygon, CorrectKeepsTheLaterOfEqualPoints) {
    // -0.0 equals 0.0, so the first two points form one run and the last three another. Keeping
    // the later point leaves the -0.0 of the second point in x and the plain 0 of the fifth in y.
    POLYGON polygon = MakePolygon({{0, 0, 0}, {-0.0, 0, 0}, {1, 0, 0}, {1, -0.0, 0}, {1, 0, 0}});
    polygon.Correct();
    ASSERT_EQ(polygon.numpoints(), 2);
    EXPECT_TRUE(std::signbit(polygon.vertices[0].x));
    EXPECT_FALSE(std::signbit(polygon.vertices[1].y));
}

TEST(Polygon, IsInside) {
    const std::vector<VECTOR> square = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    const std::vector<VECTOR> diamond = {{2, 0, 0}, {4, 2, 0}, {2, 4, 0}, {0, 2, 0}};
    // A notch from above whose lowest vertex (2, 2) only touches the height 2.
    const std::vector<VECTOR> notch = {{0, 4, 0}, {2, 2, 0}, {4, 4, 0}, {4, 6, 0}, {0, 6, 0}};
    // A roof whose apex (2, 2) only touches the height 2 from below.
    const std::vector<VECTOR> roof = {{0, 0, 0}, {4, 0, 0}, {2, 2, 0}};
    struct Case {
        const char* name;
        const std::vector<VECTOR>* other;
        VECTOR point;
        int16_t inside;
    };
    // The border is half open: the left and bottom edges belong to the polygon, the right and top
    // ones do not. The diamond, notch and roof put vertices exactly at the height of the tested
    // point, where a careless crossing count would take a vertex twice or not at all.
    const Case cases[] = {
        {"inside", &square, {2, 2, 0}, 1},
        {"inside at another depth", &square, {2, 2, 9}, 1},
        {"right of it", &square, {5, 2, 0}, 0},
        {"left of it", &square, {-1, 2, 0}, 0},
        {"on the left edge", &square, {0, 2, 0}, 1},
        {"on the right edge", &square, {4, 2, 0}, 0},
        {"on the bottom edge", &square, {2, 0, 0}, 1},
        {"on the top edge", &square, {2, 4, 0}, 0},
        {"passing vertices, outside", &diamond, {-1, 2, 0}, 0},
        {"passing vertices, inside", &diamond, {1, 2, 0}, 1},
        {"vertex touched from above", &notch, {1, 2, 0}, 0},
        {"vertex touched from below", &roof, {1, 2, 0}, 0},
    };
    for (const Case& c : cases) {
        POLYGON other;
        other.vertices = *c.other;
        // Only the first point decides. The second lies far outside all the shapes, so the answer
        // 1 shows that it plays no part.
        POLYGON test = MakePolygon({c.point, {100, 100, 0}});
        EXPECT_EQ(test.isInside(other), c.inside) << c.name;
    }
}

TEST(Polygon, IsInsideWithoutPoints) {
    POLYGON square = MakePolygon({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    POLYGON point = MakePolygon({{2, 2, 0}});
    // A polygon without points contains nothing and, having no first point to test, lies inside
    // nothing.
    EXPECT_EQ(point.isInside(POLYGON()), 0);
    EXPECT_EQ(POLYGON().isInside(square), 0);
}

TEST(Polygon, TranslateMovesInDepthTooAndSetDepthOverrides) {
    POLYGON polygon = MakePolygon({{0, 0, 0}, {1, 2, 3}});
    // The offset is added in all three coordinates: (1, 2, 3) becomes (1.5, 1, 5). SetDepth then
    // replaces z in each point and leaves x and y alone.
    polygon.Translate(VECTOR(0.5, -1, 2));
    EXPECT_EQ(polygon.vertices[1].x, 1.5);
    EXPECT_EQ(polygon.vertices[1].y, 1);
    EXPECT_EQ(polygon.vertices[1].z, 5);
    EXPECT_EQ(polygon.vertices[0].z, 2);
    polygon.SetDepth(-0.1);
    EXPECT_EQ(polygon.vertices[0].z, -0.1);
    EXPECT_EQ(polygon.vertices[1].z, -0.1);
    EXPECT_EQ(polygon.vertices[1].x, 1.5);
}

TEST(Polygon, DebuggingPrint) {
    std::ostringstream empty;
    empty << POLYGON();
    EXPECT_EQ(empty.str(), "EMPTY POLYGON\n");

    std::ostringstream text;
    text << MakePolygon({{0, 1.5, -2}, {3, 4, 0}});
    EXPECT_EQ(text.str(), "POLYGON with 2 sides:\n   <0,1.5,-2>\n   <3,4,0>\n");

    std::ostringstream formatted;
    // The precision is that of the caller's stream, so 1.2345 is printed as 1.2; the printing must
    // not set a format of its own.
    formatted << std::setprecision(2) << MakePolygon({{1.2345, 0, 0}});
    EXPECT_EQ(formatted.str(), "POLYGON with 1 sides:\n   <1.2,0,0>\n");
}

// ---------------------------------------------------------------------------------------------
// Triangulation

TEST(Triangulate, ClockwiseSquareGivesTwoTrianglesInContourOrder) {
    const VECTOR p0(0, 0, 0.25), p1(0, 1, 0.25), p2(1, 1, 0.25), p3(1, 0, 0.25);
    POLYGON square = MakePolygon({p0, p1, p2, p3});
    ASSERT_EQ(square.orientation, 0);
    TRIANGLELIST list;
    EXPECT_EQ(square.Triangulate(list, nullptr), ERR_NONE);
    // A triangle lists the corner before the tip, the tip and the corner after it. The search
    // starts at p0, which gives {p3, p0, p1}; the three points left form the last triangle. The
    // depth of 0.25 comes along with the points.
    EXPECT_TRUE(SameTriangles(TrianglesOf(list), {{p3, p0, p1}, {p1, p2, p3}}));
    for (const TRIANGLENODE* node = list.first.get(); node; node = node->next.get()) {
        for (const VECTOR* normal : {&node->triangle->normal1, &node->triangle->normal2,
                                     &node->triangle->normal3}) {
            EXPECT_EQ(normal->x, 0);
            EXPECT_EQ(normal->y, 0);
            // The normal faces the viewer even though the triangles run clockwise, so it is not
            // derived from their winding.
            EXPECT_EQ(normal->z, 1);
        }
    }
}

// The first corner is reflex; after the ear at the second corner is cut, the search starts
// again at the first entry, which the cut has made a straight (and so convex) corner of this
// counter-clockwise polygon.
TEST(Triangulate, SearchRestartsAtTheFirstEntry) {
    // The corner at p0 is reflex, so p1 is cut first. That leaves p4, p0 and p2 at (4, 4), (2, 2)
    // and (0, 0) on one line, and the next triangle has no area. It has to stay in the list, as
    // leaving it out would shift those that follow.
    const VECTOR p0(2, 2, 0), p1(0, 4, 0), p2(0, 0, 0), p3(4, 0, 0), p4(4, 4, 0);
    POLYGON dented = MakePolygon({p0, p1, p2, p3, p4});
    ASSERT_EQ(dented.orientation, 1);
    TRIANGLELIST list;
    EXPECT_EQ(dented.Triangulate(list, nullptr), ERR_NONE);
    EXPECT_TRUE(SameTriangles(TrianglesOf(list), {{p0, p1, p2}, {p4, p0, p2}, {p2, p3, p4}}));
}

TEST(Triangulate, SquareWithJoinedHoleIsCutCompletely) {
    // The outline walks to (4, 0), crosses to the hole at (3, 1), goes round it and returns by the
    // same bridge. Both bridge ends appear twice, which makes ten points and therefore 10 - 2 = 8
    // triangles.
    POLYGON joined = MakePolygon({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}, {3, 1, 0},
                                  {3, 3, 0}, {1, 3, 0}, {1, 1, 0}, {3, 1, 0}, {4, 0, 0}});
    ASSERT_EQ(joined.orientation, 0);
    TRIANGLELIST list;
    EXPECT_EQ(joined.Triangulate(list, nullptr), ERR_NONE);
    std::vector<Corners> triangles = TrianglesOf(list);
    ASSERT_EQ(triangles.size(), 8u);
    // Every triangle runs clockwise like the outline, and together they cover the ring exactly.
    double total = 0;
    for (const Corners& t : triangles) {
        EXPECT_LT(TwiceArea(t), 0);
        total += TwiceArea(t);
    }
    EXPECT_EQ(total, -2 * (16 - 4));
    // The order of the cut, which decides the output: the first ear is the outline corner
    // (4, 0), since the hole's corners lie in or on the ears before it.
    const VECTOR o0(0, 0, 0), o1(0, 4, 0), o2(4, 4, 0), o3(4, 0, 0);
    const VECTOR h0(3, 1, 0), h1(3, 3, 0), h2(1, 3, 0), h3(1, 1, 0);
    EXPECT_TRUE(SameTriangles(triangles, {{o2, o3, h0}, {o2, h0, h1}, {o1, o2, h1}, {o1, h1, h2},
                                          {o0, o1, h2}, {o0, h2, h3}, {o3, o0, h3}, {h3, h0, o3}}));
}

TEST(Triangulate, AppendsToTheTargetList) {
    TRIANGLELIST list;
    // The default triangle already in the list must stay in front, since faces of several polygons
    // can be gathered in one list.
    list.Add(std::make_unique<TRIANGLE>());
    POLYGON triangle = MakePolygon({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(triangle.Triangulate(list, nullptr), ERR_NONE);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.last->triangle->vertex2.x, 1);
}

TEST(Triangulate, FewerThanThreePointsAppendNothing) {
    for (POLYGON polygon : {POLYGON(), MakePolygon({{0, 0, 0}}), MakePolygon({{0, 0, 0}, {1, 0, 0}})}) {
        TRIANGLELIST list;
        // Starts at a value of its own, so that a status which the call never wrote would be
        // noticed.
        uint16_t status = 99;
        EXPECT_EQ(SpinnerOf(polygon, list, status), "");
        EXPECT_EQ(status, ERR_NONE);
        EXPECT_EQ(list.count, 0);
    }
}

// One spinner character per ear search, each erased by a backspace once its ear is cut; the
// last triangle needs no search.
TEST(Triangulate, Spinner) {
    struct Case {
        const char* name;
        std::vector<VECTOR> points;
        const char* spinner;
        int32_t triangles;
    };
    // A polygon of n points gives n - 2 triangles and needs n - 3 searches. The octagon needs
    // five, one more than the four spinner characters, so its last search shows the slash again.
    const Case cases[] = {
        {"triangle", {{0, 0, 0}, {2, 0, 0}, {1, 2, 0}}, "", 1},
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, "/\b", 2},
        {"pentagon", {{0, 0, 0}, {2, 0, 0}, {3, 2, 0}, {1, 3, 0}, {-1, 2, 0}}, "/\b-\b", 3},
        {"octagon",
         {{1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {3, 2, 0}, {2, 3, 0}, {1, 3, 0}, {0, 2, 0}, {0, 1, 0}},
         "/\b-\b\\\b|\b/\b",
         6},
    };
    for (const Case& c : cases) {
        POLYGON polygon(std::vector<VECTOR>(c.points));
        TRIANGLELIST list;
        uint16_t status = 99;
        EXPECT_EQ(SpinnerOf(polygon, list, status), c.spinner) << c.name;
        EXPECT_EQ(status, ERR_NONE) << c.name;
        EXPECT_EQ(list.count, c.triangles) << c.name;
    }
}

// Without an ear the cut stops at once: the triangles cut so far stay in the list and the
// spinner character of the failed search stays on the console.
TEST(Triangulate, PolygonWithoutEarFails) {
    struct Case {
        const char* name;
        std::vector<VECTOR> points;
        int16_t orientation;
        const char* spinner;
        int32_t triangles;
    };
    // In the second case the first search succeeds and its slash is erased, while the dash of the
    // second search is left without a backspace. That is what the caller sees on the console when
    // the cut gives up.
    const Case cases[] = {
        // No corner of a clockwise square is convex in a counter-clockwise winding.
        {"winding mismatch", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, 1, "/", 0},
        // One ear is cut from this self-crossing loop; the four points left have none.
        {"self-crossing", {{2, 2, 0}, {4, 0, 0}, {3, 0, 0}, {3, 4, 0}, {4, 4, 0}}, 1, "/\b-", 1},
    };
    for (const Case& c : cases) {
        POLYGON polygon;
        polygon.vertices = c.points;
        // Set by hand, because the constructor would find the true winding, which is 0 for the
        // first case, and the mismatch would be gone.
        polygon.orientation = c.orientation;
        TRIANGLELIST list;
        uint16_t status = 99;
        EXPECT_EQ(SpinnerOf(polygon, list, status), c.spinner) << c.name;
        EXPECT_EQ(status, ERR_TRIANGULATE) << c.name;
        EXPECT_EQ(list.count, c.triangles) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Joining holes

TEST(Combine, BridgeJoinsTheClosestPoints) {
    // A joined boundary runs along the outline to the bridge, goes once round the hole from its
    // bridge point back to that point, and returns to the outline point. Both ends of the bridge
    // are repeated, so the size is outline plus hole plus 2, here 4 + 4 + 2 = 10. The bridge has
    // no width and leaves the enclosed area as it was.
    const std::vector<VECTOR> square = {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}};
    // Wide enough that only the corner (0, 0) is near the hole. Its points (1, 2) and (2, 1) both
    // have the squared distance 5 from it, so the tie is between hole points alone.
    const std::vector<VECTOR> wideSquare = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    // The last outline point repeats: that corner has only one edge direction.
    const std::vector<VECTOR> repeatedCorner = {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0},
                                                {4, 0, 0}};
    struct Case {
        const char* name;
        const std::vector<VECTOR>* outline;
        std::vector<VECTOR> hole;
        std::vector<VECTOR> joined;
    };
    const Case cases[] = {
        {"unique closest pair",
         &square,
         {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}},
         {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 0}, {0, 0, 0}, {0, 4, 0},
          {4, 4, 0}, {4, 0, 0}}},
        // Four pairs at exactly the same distance: each later one wins the tie.
        {"tie won by the later pair",
         &square,
         {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}},
         {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}, {1, 1, 0},
          {3, 1, 0}, {4, 0, 0}}},
        {"hole entered at its bridge point",
         &square,
         {{2, 2, 0}, {3, 2, 0}, {3, 3, 0}, {2, 3, 0}},
         {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {3, 3, 0}, {2, 3, 0}, {2, 2, 0}, {3, 2, 0}, {3, 3, 0},
          {4, 4, 0}, {4, 0, 0}}},
        {"hole touching the outline",
         &square,
         {{3, 2, 0}, {4, 4, 0}, {2, 3, 0}},
         {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 4, 0}, {2, 3, 0}, {3, 2, 0}, {4, 4, 0}, {4, 4, 0},
          {4, 0, 0}}},
        // Two hole points equally close to one outline point: equal sums keep the first.
        {"tie at the same outline point",
         &wideSquare,
         {{1, 2, 0}, {2, 1, 0}, {3, 3, 0}},
         {{0, 0, 0}, {1, 2, 0}, {2, 1, 0}, {3, 3, 0}, {1, 2, 0}, {0, 0, 0}, {0, 10, 0},
          {10, 10, 0}, {10, 0, 0}}},
        // Both copies of the repeated corner lack a direction, so neither can win the tie and
        // the bridge stays at (4, 4), which won over the two corners before it.
        {"tie at a repeated corner",
         &repeatedCorner,
         {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}},
         {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {3, 3, 0}, {1, 3, 0}, {1, 1, 0}, {3, 1, 0}, {3, 3, 0},
          {4, 4, 0}, {4, 0, 0}, {4, 0, 0}}},
    };
    for (const Case& c : cases) {
        POLYGON outline(std::vector<VECTOR>(*c.outline));
        // Remembered because joining must not change the orientation: the outline still sets the
        // winding of the whole boundary that is cut afterwards.
        const int16_t orientation = outline.orientation;
        POLYGON hole(std::vector<VECTOR>(c.hole));
        outline.Combine(hole);
        ASSERT_EQ(outline.numpoints(), static_cast<long>(c.joined.size())) << c.name;
        for (size_t i = 0; i < c.joined.size(); ++i)
            EXPECT_TRUE(SamePoint(outline.vertices[i], c.joined[i])) << c.name << " point " << i;
        EXPECT_EQ(outline.orientation, orientation) << c.name;
        // The hole is only read, so the caller can still use its contour after the join.
        ASSERT_EQ(hole.vertices.size(), c.hole.size()) << c.name;
        for (size_t i = 0; i < c.hole.size(); ++i)
            EXPECT_TRUE(SamePoint(hole.vertices[i], c.hole[i])) << c.name;
    }
}

// A second hole bridges to the nearest point of the boundary joined so far, here a point of the
// first hole.
TEST(Combine, SecondHoleMayBridgeToTheFirst) {
    POLYGON outline = MakePolygon({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}});
    outline.Combine(MakePolygon({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}}));
    // The squared distance from (2.5, 2.5) to the first hole's corner (2, 2) is 0.5, while the
    // nearest outline pair, (3, 3) and (4, 4), is 2 apart. The bridge therefore starts in the
    // first hole, and each hole adds its four points and two more: 4 + 6 + 6 = 16.
    outline.Combine(MakePolygon({{2.5, 2.5, 0}, {3, 2.5, 0}, {3, 3, 0}, {2.5, 3, 0}}));
    const std::vector<VECTOR> joined = {
        {0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {2.5, 2.5, 0}, {3, 2.5, 0},
        {3, 3, 0}, {2.5, 3, 0}, {2.5, 2.5, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 0},
        {0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}};
    ASSERT_EQ(outline.numpoints(), 16);
    for (size_t i = 0; i < joined.size(); ++i)
        EXPECT_TRUE(SamePoint(outline.vertices[i], joined[i])) << "point " << i;
}

TEST(Combine, EmptyOutlineOrHoleChangesNothing) {
    POLYGON outline = MakePolygon({{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}});
    outline.Combine(POLYGON());
    EXPECT_EQ(outline.numpoints(), 4);
    POLYGON empty;
    // An empty outline does not take over the hole as its boundary; it stays empty.
    empty.Combine(MakePolygon({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}}));
    EXPECT_EQ(empty.numpoints(), 0);
}

// ---------------------------------------------------------------------------------------------
// Offsetting

namespace {

::testing::AssertionResult SamePoints(const std::vector<VECTOR>& actual,
                                      const std::vector<VECTOR>& expected) {
    // Compares exactly and in order, after making sure that both have the same size. The message
    // shows the first point that differs, as the tables hold many points per case.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << actual.size() << " points instead of " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        if (!SamePoint(actual[i], expected[i]))
            return ::testing::AssertionFailure()
                   << "point " << i << " is <" << actual[i].x << "," << actual[i].y << ","
                   << actual[i].z << ">";
    }
    return ::testing::AssertionSuccess();
}

bool AllFinite(const std::vector<VECTOR>& points) {
    for (const VECTOR& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

}  // namespace

// A positive distance moves a clockwise polygon inwards and a counter-clockwise one outwards;
// the depth of every point stays.
TEST(Shrink, SquaresMoveByTheDistance) {
    const std::vector<VECTOR> clockwise = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    const std::vector<VECTOR> counterClockwise = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<VECTOR> deepClockwise = {{0, 0, 0.5}, {0, 1, 0.5}, {1, 1, 0.5}, {1, 0, 0.5}};
    struct Case {
        const char* name;
        const std::vector<VECTOR>* points;
        double d;
        std::vector<VECTOR> offset;
    };
    // At the corner (0, 0) half the angle is 45 degrees, so the point moves 0.1 / sin 45, about
    // 0.141, along the diagonal and lands on (0.1, 0.1). Both edges thus move by exactly the
    // distance. The sign and the winding together decide between inwards and outwards.
    const Case cases[] = {
        {"clockwise inwards", &clockwise, 0.1,
         {{0.1, 0.1, 0}, {0.1, 0.9, 0}, {0.9, 0.9, 0}, {0.9, 0.1, 0}}},
        {"counter-clockwise outwards", &counterClockwise, 0.1,
         {{-0.1, -0.1, 0}, {1.1, -0.1, 0}, {1.1, 1.1, 0}, {-0.1, 1.1, 0}}},
        {"negative distance", &clockwise, -0.1,
         {{-0.1, -0.1, 0}, {-0.1, 1.1, 0}, {1.1, 1.1, 0}, {1.1, -0.1, 0}}},
        {"depth kept", &deepClockwise, 0.1,
         {{0.1, 0.1, 0.5}, {0.1, 0.9, 0.5}, {0.9, 0.9, 0.5}, {0.9, 0.1, 0.5}}},
    };
    for (const Case& c : cases) {
        POLYGON polygon(std::vector<VECTOR>(*c.points));
        const int16_t orientation = polygon.orientation;
        POLYGON out;
        // A value that no winding has. It must survive the call: offsetting into a target writes
        // the points only, so the caller has to set the target's orientation before using it.
        out.orientation = 7;
        polygon.Shrink(out, c.d);
        EXPECT_TRUE(SamePoints(out.vertices, c.offset)) << c.name;
        EXPECT_EQ(out.orientation, 7) << c.name;
        EXPECT_TRUE(SamePoints(polygon.vertices, *c.points)) << c.name;
        // The form without a target changes the polygon in place. It must give the same points as
        // the form with one and keep the orientation.
        polygon.Shrink(c.d);
        EXPECT_TRUE(SamePoints(polygon.vertices, c.offset)) << c.name;
        EXPECT_EQ(polygon.orientation, orientation) << c.name;
    }
}

// The offset points of an irregular quadrilateral, bit for bit as the formula gives them in
// its order: unit edges, clamped cosine, clamped half angle, d / sin, unit bisector.
TEST(Shrink, IrregularCornersFollowTheFormulaExactly) {
    POLYGON quad = MakePolygon({{0, 0, 0.5}, {0, 3, 0.5}, {4, 5, 0.5}, {5, 1, 0.5}});
    // Hexadecimal literals give the exact bits of a double, so no decimal rounding enters the
    // comparison. Changing the order of operations in the offset can alter a last bit and fail
    // here, even if the formula is mathematically the same.
    const std::vector<VECTOR> expected = {
        {0x1.1eb851eb851ebp-4, 0x1.5dbdff2e1311ep-4, 0.5},
        {0x1.1eb851eb851edp-4, 0x1.7a7660dc114e1p+1, 0.5},
        {0x1.fa043dd4de9bfp+1, 0x1.397ecf3f6943cp+2, 0.5},
        {0x1.3a83a4910a24ap+2, 0x1.0de2e293f7a47p+0, 0.5}};
    POLYGON ring;
    quad.Shrink(ring, 0.07);
    EXPECT_TRUE(SamePoints(ring.vertices, expected));
    quad.Shrink(0.07);
    EXPECT_TRUE(SamePoints(quad.vertices, expected));
}

// Half of 10 degrees is below the smallest half angle of 0.15 radians.
TEST(Shrink, SharpCornerMovesByTheClampedDistance) {
    const double ten = 10 * std::acos(-1.0) / 180;
    const double d = 0.01;
    // The angle at the origin is 10 degrees, and its half, about 0.087 radians, is raised to 0.15.
    // The corner then moves 0.01 / sin 0.15, about 0.067, instead of about 0.115, which keeps the
    // tips of sharp corners from shooting out.
    POLYGON corner = MakePolygon({{0, 0, 0}, {1, 0, 0}, {std::cos(ten), std::sin(ten), 0}});
    // The direction checks below hold for a counter-clockwise corner only, where a positive
    // distance points outwards.
    ASSERT_EQ(corner.orientation, 1);
    corner.Shrink(d);
    const VECTOR moved = corner.vertices[0];
    EXPECT_NEAR(moved.Length(), d / std::sin(0.15), 1e-15);
    // Away from the inside of this counter-clockwise corner, along its bisector.
    EXPECT_NEAR(moved.x / moved.Length(), -std::cos(ten / 2), 1e-15);
    EXPECT_NEAR(moved.y / moved.Length(), -std::sin(ten / 2), 1e-15);
}

TEST(Shrink, ZeroDistanceChangesNothing) {
    POLYGON square = MakePolygon({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    const std::vector<VECTOR> points = square.vertices;
    square.Shrink(0.0);
    EXPECT_TRUE(SamePoints(square.vertices, points));

    POLYGON untouched = MakePolygon({{5, 5, 5}});
    // With a distance of zero, negative zero included, the target is left as it was and does not
    // receive a copy of the source. A caller that may pass zero cannot count on the target being
    // filled.
    square.Shrink(untouched, -0.0);
    EXPECT_TRUE(SamePoints(untouched.vertices, {{5, 5, 5}}));
    POLYGON empty;
    square.Shrink(empty, 0.0);
    EXPECT_EQ(empty.numpoints(), 0);
}

TEST(Shrink, TargetGetsExactlyTheSourcePoints) {
    POLYGON square = MakePolygon({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    // The target starts with more points than the source has, so leftovers would show in the
    // count.
    POLYGON ring = MakePolygon({{9, 9, 9}, {8, 8, 8}, {7, 7, 7}, {6, 6, 6}, {5, 5, 5}, {4, 4, 4}});
    square.Shrink(ring, 0.1);
    EXPECT_EQ(ring.numpoints(), 4);
    // Source and target are the same polygon here. Each new point depends on the old places of
    // both neighbours, so a result written too early would spoil the points after it.
    square.Shrink(square, 0.1);
    EXPECT_TRUE(SamePoints(square.vertices, ring.vertices));
}

// Points without a bisector: a neighbour in the same place, both neighbours there, or both
// neighbours in exactly the same direction.
TEST(Shrink, PointsWithoutBisector) {
    // The distance moved by a point whose neighbours lie in the same direction: its angle is zero,
    // so the half angle is raised to 0.15 and the shift is about 0.67 for a distance of 0.1.
    const double spike = 0.1 / std::sin(0.15);
    struct Case {
        const char* name;
        std::vector<VECTOR> points;
        std::vector<VECTOR> offset;
    };
    // The first copy of the repeated corner has its real edge along the bottom and moves up to (0,
    // 0.1); the second has the left edge and moves right to (0.1, 0). Points with no real edge at
    // all stay where they are. A point between opposite neighbours has a half angle of 90 degrees
    // and moves by just 0.1.
    const Case cases[] = {
        // Each copy of the repeated corner moves by d off its one real edge.
        {"repeated corner",
         {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
         {{0, 0.1, 0}, {0.1, 0, 0}, {0.1, 0.9, 0}, {0.9, 0.9, 0}, {0.9, 0.1, 0}}},
        {"single point", {{2, 3, 4}}, {{2, 3, 4}}},
        {"all points equal", {{2, 3, 0}, {2, 3, 0}, {2, 3, 0}}, {{2, 3, 0}, {2, 3, 0}, {2, 3, 0}}},
        {"two points", {{0, 0, 0}, {1, 0, 0}}, {{0, spike, 0}, {1, -spike, 0}}},
        // The ends are zero-angle spikes; the middle point has opposite neighbours.
        {"collinear there and back",
         {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}},
         {{0, spike, 0}, {2, -spike, 0}, {1, 0.1, 0}}},
    };
    for (const Case& c : cases) {
        POLYGON polygon(std::vector<VECTOR>(c.points));
        POLYGON ring;
        polygon.Shrink(ring, 0.1);
        EXPECT_TRUE(SamePoints(ring.vertices, c.offset)) << c.name;
        polygon.Shrink(0.1);
        EXPECT_TRUE(SamePoints(polygon.vertices, c.offset)) << c.name;
    }
}

// Every polygon of one to four points on a 3 by 3 grid, which gives repeated points, spikes,
// straight corners and self-crossings in every arrangement: offsetting, joining and cutting them
// must never produce a non-finite coordinate.
TEST(PolygonOperations, DegenerateInputStaysFinite) {
    const POLYGON hole = MakePolygon({{0.5, 0.5, 0}, {1.5, 0.5, 0}, {1, 1.5, 0}});
    for (int n = 1; n <= 4; ++n) {
        int combinations = 1;
        for (int i = 0; i < n; ++i) combinations *= 9;
        for (int code = 0; code < combinations; ++code) {
            std::vector<VECTOR> points;
            // The number is read as base 9 digits, one per point, each giving x as its remainder
            // by 3 and y as its quotient. For two points, code 14 gives (2, 1) and then (1, 0).
            // Over all sizes that makes 9 + 81 + 729 + 6561 = 7380 polygons.
            for (int i = 0, rest = code; i < n; ++i, rest /= 9)
                points.push_back(VECTOR(rest % 3, rest / 3 % 3, 0));
            const POLYGON polygon(std::move(points));
            for (double d : {0.05, -0.05}) {
                POLYGON ring;
                polygon.Shrink(ring, d);
                ASSERT_TRUE(AllFinite(ring.vertices)) << "n " << n << " code " << code;
                TRIANGLELIST list;
                // Offsetting leaves the target's orientation alone, so it has to be found from the
                // new points before the cut relies on it.
                ring.orientation = ring.findOrientation();
                // The status is ignored on purpose: many of these shapes have no ear. Triangles
                // cut before the failure stay in the list and must be finite too.
                ring.Triangulate(list, nullptr);
                for (const Corners& t : TrianglesOf(list))
                    ASSERT_TRUE(AllFinite({t.v1, t.v2, t.v3})) << "n " << n << " code " << code;
            }
            // Joining changes the polygon in place, so it works on a copy.
            POLYGON joined = polygon;
            joined.Combine(hole);
            joined.Shrink(0.05);
            ASSERT_TRUE(AllFinite(joined.vertices)) << "n " << n << " code " << code;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Segments

TEST(SegmentsMeet, CrossingTouchingAndMissing) {
    struct Case {
        const char* name;
        VECTOR a, b, c, d;
        bool meet;
    };
    // Segments include their ends, so a mere touch counts as meeting. A segment whose ends
    // coincide acts as a point. The lines of the last case cross at (1, 1) when seen from the
    // front, and their different depths do not matter.
    const Case cases[] = {
        {"crossing", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, true},
        {"sharing an end", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 0}, true},
        {"one end on the other", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {1, 5, 0}, true},
        {"overlapping on a line", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, true},
        {"apart on a line", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, false},
        {"parallel", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, false},
        {"short of the other", {0, 0, 0}, {2, 0, 0}, {1, 0.5, 0}, {1, 3, 0}, false},
        {"a point on a segment", {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {2, 0, 0}, true},
        {"a point off it", {1, 1, 0}, {1, 1, 0}, {0, 0, 0}, {2, 0, 0}, false},
        {"depth ignored", {0, 0, 5}, {2, 2, 5}, {0, 2, -1}, {2, 0, -1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentsMeet(c.a, c.b, c.c, c.d), c.meet) << c.name;
        // The answer must not depend on which segment comes first or which way each one runs,
        // because callers pass the edges of loops in either direction.
        EXPECT_EQ(SegmentsMeet(c.c, c.d, c.a, c.b), c.meet) << c.name << ", swapped";
        EXPECT_EQ(SegmentsMeet(c.b, c.a, c.d, c.c), c.meet) << c.name << ", reversed";
    }
}

// ---------------------------------------------------------------------------------------------
// Regions bounded by loops

namespace {

// The closing edge is implied: the last point joins the first and is not repeated.
GridLoop Loop(std::initializer_list<std::pair<int64_t, int64_t>> points) {
    GridLoop loop;
    for (const auto& p : points) loop.push_back(GridPoint{p.first, p.second});
    return loop;
}

// An axis-aligned square, counter-clockwise, or clockwise when `clockwise`.
GridLoop Square(int64_t lo, int64_t hi, bool clockwise = false) {
    if (clockwise) return Loop({{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}});
    return Loop({{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}});
}

GridLoop Rectangle(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    return Loop({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A regular polygon of integer points around the origin.
GridLoop Regular(int corners, double radius, bool clockwise) {
    GridLoop loop;
    for (int k = 0; k < corners; ++k) {
        const double angle = (clockwise ? -2 : 2) * std::acos(-1.0) * k / corners;
        // Rounding to whole numbers puts the corners only nearly on the circle. The radii used
        // here are large enough that neighbouring corners never round to the same point.
        loop.push_back(GridPoint{std::llround(radius * std::cos(angle)),
                                 std::llround(radius * std::sin(angle))});
    }
    return loop;
}

const GridPoint& Corner(const std::vector<GridLoop>& loops, const LoopVertex& v) {
    // Triangles refer to loop points by index and carry no coordinates, so a test can tell which
    // point was used.
    return loops[v.loop][v.point];
}

double TwiceArea(const GridPoint& a, const GridPoint& b, const GridPoint& c) {
    // The differences are taken as integers and are exact; the products are formed as doubles,
    // which hold the sizes used in these tests without rounding.
    return double(b.x - a.x) * double(c.y - a.y) - double(c.x - a.x) * double(b.y - a.y);
}

}  // namespace

// A region cut into triangles is covered exactly once: every triangle turns counter-clockwise,
// their areas add up to the region's, every loop edge is the side of exactly one triangle and
// every other side is shared by two, and every loop point is a corner.
TEST(TriangulateLoops, CoversTheRegionOnceWithTheLoopsOwnPoints) {
    struct Case {
        const char* name;
        std::vector<GridLoop> loops;
        double twiceArea;
    };
    // Eleven points along the bottom edge and two at the top. All of them must become corners of
    // triangles, although three neighbours on the bottom edge can never form one with any area.
    GridLoop dense;
    for (int64_t x = 0; x <= 10; ++x) dense.push_back(GridPoint{x, 0});
    dense.push_back(GridPoint{10, 10});
    dense.push_back(GridPoint{0, 10});
    // What is filled follows from how loops nest, not from their direction or order. The nested
    // squares are given out of order and still fill 400 - 256 + 100 - 16 = 228, twice which is
    // 456. The comb has a base of 20 and three teeth of 16, so 68, or 136 doubled.
    const Case cases[] = {
        {"square", {Square(0, 10)}, 200},
        {"clockwise square", {Square(0, 10, true)}, 200},
        {"collinear points along an edge", {dense}, 200},
        {"comb",
         {Loop({{0, 0}, {10, 0}, {10, 10}, {8, 10}, {8, 2}, {6, 2}, {6, 10}, {4, 10}, {4, 2},
                {2, 2}, {2, 10}, {0, 10}})},
         136},
        {"ring", {Square(0, 10), Square(3, 7, true)}, 168},
        {"ring with both loops the same way", {Square(0, 10), Square(3, 7)}, 168},
        {"hole, island and the island's hole",
         {Square(8, 12), Square(0, 20), Square(5, 15), Square(2, 18)}, 456},
        {"three holes in a row",
         {Rectangle(0, 0, 30, 10), Rectangle(2, 2, 8, 8), Rectangle(12, 2, 18, 8),
          Rectangle(22, 2, 28, 8)},
         600 - 3 * 72},
        {"thin band", {Square(0, 100), Square(1, 99)}, 20000 - 2 * 98 * 98},
        {"two regions side by side", {Square(0, 10), Rectangle(20, 0, 30, 10)}, 400},
    };
    for (const Case& c : cases) {
        std::vector<LoopTriangle> triangles;
        ASSERT_TRUE(TriangulateLoops(c.loops, triangles)) << c.name;
        double total = 0;
        std::map<std::pair<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, uint32_t>>, int> sides;
        std::set<std::pair<uint32_t, uint32_t>> used;
        for (const LoopTriangle& t : triangles) {
            for (const LoopVertex& v : t) {
                // These assertions come before Corner uses the indices, which it does without
                // checking.
                ASSERT_LT(v.loop, c.loops.size()) << c.name;
                ASSERT_LT(v.point, c.loops[v.loop].size()) << c.name;
                used.insert({v.loop, v.point});
            }
            const double twice = TwiceArea(Corner(c.loops, t[0]), Corner(c.loops, t[1]),
                                           Corner(c.loops, t[2]));
            // Strictly greater, so a flat triangle is refused as well as one that turns clockwise.
            EXPECT_GT(twice, 0) << c.name;
            total += twice;
            for (int k = 0; k < 3; ++k) {
                // Both ends need names, because std::minmax returns references to its arguments.
                // Ordering the ends gives one key for a side, whichever way a triangle runs along
                // it.
                std::pair<uint32_t, uint32_t> u{t[k].loop, t[k].point};
                std::pair<uint32_t, uint32_t> w{t[(k + 1) % 3].loop, t[(k + 1) % 3].point};
                ++sides[std::minmax(u, w)];
            }
        }
        EXPECT_EQ(total, c.twiceArea) << c.name;
        size_t points = 0;
        for (uint32_t l = 0; l < c.loops.size(); ++l) {
            const uint32_t n = static_cast<uint32_t>(c.loops[l].size());
            points += n;
            for (uint32_t p = 0; p < n; ++p) {
                const std::pair<uint32_t, uint32_t> u{l, p}, w{l, (p + 1) % n};
                // Looking up a side that no triangle has creates it with the count 0, so a gap
                // along the loop fails just as an edge used twice does.
                EXPECT_EQ(sides[std::minmax(u, w)], 1) << c.name << ": loop " << l << " edge " << p;
            }
        }
        // The set holds each point once however many triangles share it, so an equal size means
        // that no loop point was left out.
        EXPECT_EQ(used.size(), points) << c.name;
        for (const auto& side : sides) {
            // The key is sorted, so along a loop the second index follows the first, except for
            // the closing edge. In a square that edge has the points 0 and 3, and (3 + 1) % 4 = 0
            // recognises it. Sides between two loops are always inner ones.
            const bool loopEdge = side.first.first.first == side.first.second.first &&
                                  (side.first.first.second + 1 == side.first.second.second ||
                                   (side.first.second.second + 1) %
                                           c.loops[side.first.first.first].size() ==
                                       side.first.first.second);
            if (!loopEdge) {
                EXPECT_EQ(side.second, 2) << c.name;
            }
        }
    }
}

// Ear cutting alone leaves fans of long thin triangles; the result is Delaunay instead: no corner
// lies inside the circle of the triangle across an inner edge.
TEST(TriangulateLoops, InnerEdgesAreDelaunay) {
    // A ring with twice as many corners outside as inside, where cutting ears alone would tend to
    // leave slivers.
    const std::vector<GridLoop> loops = {Regular(48, 100000, false), Regular(24, 60000, true)};
    std::vector<LoopTriangle> triangles;
    ASSERT_TRUE(TriangulateLoops(loops, triangles));
    for (const LoopTriangle& t : triangles) {
        const GridPoint& a = Corner(loops, t[0]);
        const GridPoint& b = Corner(loops, t[1]);
        const GridPoint& c = Corner(loops, t[2]);
        // The circle through a, b and c.
        const double d = 2 * TwiceArea(a, b, c);
        const double a2 = double(a.x) * a.x + double(a.y) * a.y;
        const double b2 = double(b.x) * b.x + double(b.y) * b.y;
        const double c2 = double(c.x) * c.x + double(c.y) * c.y;
        // The centre that lies equally far from all three corners, from the usual determinant
        // formula. The divisor d is not zero, because triangles with no area are excluded by the
        // coverage rule.
        const double ux = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
        const double uy = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
        const double r = std::hypot(a.x - ux, a.y - uy);
        for (const GridLoop& loop : loops) {
            for (const GridPoint& p : loop) {
                // The test covers all points of both loops, not just the corner across an edge.
                // The triangle's own corners lie on the circle and many others lie close to it, so
                // the radius is reduced by a billionth to allow for rounding.
                EXPECT_GE(std::hypot(p.x - ux, p.y - uy), r * (1 - 1e-9));
            }
        }
    }
}

TEST(TriangulateLoops, RefusesLoopsOfFewerThanThreePoints) {
    std::vector<LoopTriangle> triangles;
    // One loop of two points makes the whole call fail, even beside a good square. No loops at all
    // is a success that leaves the shared result vector empty.
    EXPECT_FALSE(TriangulateLoops({Square(0, 10), Loop({{2, 2}, {5, 5}})}, triangles));
    EXPECT_TRUE(TriangulateLoops({}, triangles));
    EXPECT_TRUE(triangles.empty());
}

// ---------------------------------------------------------------------------------------------
// Offsetting regions

namespace {

double LoopTwiceArea(const GridLoop& loop) {
    // Shoelace sum with j one point behind i, starting at the last one. It is positive for a
    // counter-clockwise loop, so loops that run opposite ways cancel when added. The tests halve
    // it where they need the area.
    double sum = 0;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        sum += double(loop[j].x) * double(loop[i].y) - double(loop[i].x) * double(loop[j].y);
    }
    return sum;
}

// SegmentsMeet takes vectors, so grid points are converted with a depth of 0; coordinates of this
// size fit a double exactly.
VECTOR Point(const GridPoint& p) { return VECTOR(double(p.x), double(p.y), 0); }

}  // namespace

// The offset region lies the distance inside the given one: its area is as the geometry says,
// vanishing and pinched-off parts included, every point keeps the distance from every given edge,
// and no loop of the result meets itself or another.
TEST(OffsetInward, ShrinksRegionsAndResolvesWhatVanishesOrPinches) {
    struct Case {
        const char* name;
        std::vector<GridLoop> loops;
        size_t loopCount;
        double area;
    };
    // Two blocks of 400 by 400 joined by a neck 100 high. An offset of 100 from both sides uses up
    // the neck and leaves a square of 200 by 200 in each block, so one loop becomes two.
    const GridLoop dumbbell = Loop({{0, 0}, {400, 0}, {400, 150}, {600, 150}, {600, 0}, {1000, 0},
                                    {1000, 400}, {600, 400}, {600, 250}, {400, 250}, {400, 400},
                                    {0, 400}});
    // The ring shows both directions at once: its outline shrinks from 1000 to 800 while its hole
    // grows from 400 to 600, leaving 640000 - 360000. A wall of 150 is thinner than twice the
    // distance, so nothing remains, which is a success with no loops.
    const Case cases[] = {
        {"square", {Square(0, 1000)}, 1, 800.0 * 800},
        {"clockwise square", {Square(0, 1000, true)}, 1, 800.0 * 800},
        {"bar thinner than twice the distance", {Rectangle(0, 0, 1000, 150)}, 0, 0},
        {"dumbbell whose neck vanishes", {dumbbell}, 2, 2 * 200.0 * 200},
        {"ring", {Square(0, 1000, true), Square(300, 700)}, 2, 800.0 * 800 - 600.0 * 600},
        {"ring whose wall vanishes", {Square(0, 1000, true), Square(150, 850)}, 0, 0},
    };
    const double distance = 100;
    for (const Case& c : cases) {
        std::vector<GridLoop> result;
        ASSERT_TRUE(OffsetInward(c.loops, distance, 2.0, result)) << c.name;
        EXPECT_EQ(result.size(), c.loopCount) << c.name;
        double area = 0;
        // Signed areas are added, so a hole is subtracted only if its loop runs against the
        // outline. The absolute value taken afterwards leaves open which of the two directions the
        // outlines have.
        for (const GridLoop& loop : result) area += LoopTwiceArea(loop) / 2;
        EXPECT_NEAR(std::fabs(area), c.area, 1.0) << c.name;
        std::vector<std::pair<VECTOR, VECTOR>> edges;
        for (const GridLoop& loop : result) {
            for (size_t i = 0; i < loop.size(); ++i) {
                const VECTOR p = Point(loop[i]);
                for (const GridLoop& given : c.loops) {
                    for (size_t j = 0; j < given.size(); ++j) {
                        const VECTOR a = Point(given[j]);
                        const VECTOR b = Point(given[(j + 1) % given.size()]);
                        const double dx = b.x - a.x, dy = b.y - a.y;
                        // The position along the edge of the point nearest to p, as a fraction,
                        // limited to 0..1 so that beyond an end the distance is measured to that
                        // end. For p (100, 100) and the edge from (0, 0) to (1000, 0) it is 0.1,
                        // and the distance is 100.
                        double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
                        t = std::max(0.0, std::min(1.0, t));
                        // One unit of leeway, because the offset points have whole-number
                        // coordinates and may have been rounded towards the edge.
                        EXPECT_GE(std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy), distance - 1)
                            << c.name;
                    }
                }
            }
        }
        for (size_t l = 0; l < result.size(); ++l) {
            for (size_t m = l; m < result.size(); ++m) {
                const size_t n = result[l].size(), k = result[m].size();
                for (size_t i = 0; i < n; ++i) {
                    for (size_t j = 0; j < k; ++j) {
                        // Within one loop, pairs already compared and edges that share a corner
                        // are left out, as SegmentsMeet counts a shared end as a meeting. The last
                        // condition covers the first and the closing edge. Between two loops all
                        // pairs are tested, so even a touch fails.
                        if (l == m && (j <= i || j == i + 1 || (i == 0 && j == n - 1))) continue;
                        EXPECT_FALSE(SegmentsMeet(Point(result[l][i]), Point(result[l][(i + 1) % n]),
                                                  Point(result[m][j]), Point(result[m][(j + 1) % k])))
                            << c.name;
                    }
                }
            }
        }
    }
}
