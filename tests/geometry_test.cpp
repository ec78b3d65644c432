#include <gtest/gtest.h>

#include "geometry.h"

TEST(Vector, DefaultIsOrigin) {
    VECTOR v;
    EXPECT_EQ(v.x, 0.0);
}
