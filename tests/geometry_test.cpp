#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry.h"

namespace {

// A triangle whose first vertex carries a tag, so that a walk can tell triangles apart.
std::unique_ptr<TRIANGLE> TaggedTriangle(double tag) {
    return std::make_unique<TRIANGLE>(VECTOR(tag, 0, 0), VECTOR(), VECTOR(), VECTOR(), VECTOR(),
                                      VECTOR());
}

// Walks the list the way its readers do: `count` steps from `first`, never past `last`.
std::vector<double> WalkTags(TRIANGLELIST& list) {
    std::vector<double> tags;
    list.current = list.first.get();
    for (int32_t i = 0; i < list.count; ++i) {
        tags.push_back(list.current->triangle->vertex1.x);
        if (list.current != list.last) list.current = list.current->next.get();
    }
    return tags;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Vectors

TEST(Vector, ArithmeticIsComponentwise) {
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
    VECTOR c = Cross(VECTOR(1, 2, 3), VECTOR(4, 5, 6));
    EXPECT_EQ(c.x, 2 * 6 - 3 * 5);
    EXPECT_EQ(c.y, 3 * 4 - 1 * 6);
    EXPECT_EQ(c.z, 1 * 5 - 2 * 4);
}

TEST(Vector, LengthAndNormalisation) {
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
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(list.last, nullptr);
    list.Empty();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.first, nullptr);
}

TEST(TriangleList, FirstAddSetsAllThreePointers) {
    TRIANGLELIST list;
    std::unique_ptr<TRIANGLE> triangle = TaggedTriangle(7);
    TRIANGLE* added = triangle.get();
    ASSERT_EQ(list.Add(std::move(triangle)), 1);
    EXPECT_EQ(list.count, 1);
    ASSERT_NE(list.first, nullptr);
    EXPECT_EQ(list.first->triangle.get(), added);
    EXPECT_EQ(list.current, list.first.get());
    EXPECT_EQ(list.last, list.first.get());
    EXPECT_EQ(list.last->next, nullptr);
}

TEST(TriangleList, LaterAddsAppendAndLeaveTheCursor) {
    TRIANGLELIST list;
    list.Add(TaggedTriangle(1));
    list.Add(TaggedTriangle(2));
    TRIANGLENODE* second = list.last;
    list.current = second;
    list.Add(TaggedTriangle(3));
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.current, second);
    EXPECT_EQ(second->next.get(), list.last);
    EXPECT_EQ(list.last->triangle->vertex1.x, 3);
    EXPECT_EQ(list.last->next, nullptr);
}

TEST(TriangleList, WalkVisitsEveryTriangleInOrderAndStopsAtLast) {
    TRIANGLELIST list;
    list.Add(TaggedTriangle(1));
    EXPECT_EQ(WalkTags(list), std::vector<double>({1}));
    EXPECT_EQ(list.current, list.last);

    list.Add(TaggedTriangle(2));
    list.Add(TaggedTriangle(3));
    EXPECT_EQ(WalkTags(list), std::vector<double>({1, 2, 3}));
    EXPECT_EQ(list.current, list.last);
}

TEST(TriangleList, EmptiedListIsReusable) {
    TRIANGLELIST list;
    list.Add(TaggedTriangle(1));
    list.Add(TaggedTriangle(2));
    list.Empty();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(list.last, nullptr);

    list.Add(TaggedTriangle(5));
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.current, list.first.get());
    EXPECT_EQ(WalkTags(list), std::vector<double>({5}));
}

// Releasing node by node must not recurse once per node: a million nodes would overflow the
// stack. The sanitizer build checks that nothing leaks.
TEST(TriangleList, MillionTrianglesAreBuiltAndReleased) {
    const int32_t million = 1000000;
    TRIANGLELIST list;
    for (int32_t i = 0; i < million; ++i) ASSERT_EQ(list.Add(TaggedTriangle(i)), 1);
    EXPECT_EQ(list.count, million);
    EXPECT_EQ(list.last->triangle->vertex1.x, million - 1);
    list.Empty();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.first, nullptr);

    // The destructor releases a long list the same way.
    auto owned = std::make_unique<TRIANGLELIST>();
    for (int32_t i = 0; i < million; ++i) owned->Add(TaggedTriangle(i));
    owned.reset();
}
