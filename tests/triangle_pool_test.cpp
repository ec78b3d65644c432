#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "geometry.h"
#include "triangle_pool.h"

namespace {

// A triangle that says which thread made it and when.
std::unique_ptr<TRIANGLE> markedTriangle(int thread, int number) {
    const VECTOR mark(thread, number, -number);
    return std::make_unique<TRIANGLE>(mark, mark, mark, mark, mark, mark);
}

void fill(TRIANGLELIST& list, int thread, int count) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(list.Add(markedTriangle(thread, i)), 1);
}

// Several threads fill lists at once, each from its own storage; every triangle is a block of
// its own and keeps what was written into it. The lists are freed on other threads than those
// that made them, and once every triangle is gone and the threads have ended, every chunk is
// back with the system.
TEST(TriangleStorage, ThreadsFillListsAtOnceAndOthersFreeThem) {
    constexpr int THREADS = 6;
    // Enough triangles for several chunks a thread.
    constexpr int PER_THREAD = 20000;
    std::vector<TRIANGLELIST> lists(THREADS);
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) threads.emplace_back([&lists, t] { fill(lists[static_cast<size_t>(t)], t, PER_THREAD); });
        for (std::thread& thread : threads) thread.join();
    }
    std::set<const void*> blocks;
    for (int t = 0; t < THREADS; ++t) {
        const TRIANGLELIST& list = lists[static_cast<size_t>(t)];
        ASSERT_EQ(list.count, PER_THREAD);
        int number = 0;
        for (const TRIANGLENODE* node = list.first.get(); node; node = node->next.get(), ++number) {
            const TRIANGLE& triangle = *node->triangle;
            ASSERT_TRUE(blocks.insert(node).second) << "thread " << t << ", triangle " << number;
            ASSERT_TRUE(blocks.insert(&triangle).second) << "thread " << t << ", triangle " << number;
            ASSERT_EQ(triangle.vertex1.x, t);
            ASSERT_EQ(triangle.normal3.y, number);
            ASSERT_EQ(triangle.vertex2.z, -number);
        }
    }
    if (POOLED) {
        EXPECT_GT(TriangleStorageChunks(), 0u);
    }
    // Half of the lists go on this thread, the other half on two threads at once.
    for (int t = 0; t < THREADS / 2; ++t) lists[static_cast<size_t>(t)].Empty();
    std::thread first([&] { lists[THREADS / 2].Empty(); });
    std::thread second([&] {
        for (int t = THREADS / 2 + 1; t < THREADS; ++t) lists[static_cast<size_t>(t)].Empty();
    });
    first.join();
    second.join();
    EXPECT_EQ(TriangleStorageChunks(), 0u);
}

// Triangles that another thread frees while the thread that made them still runs go back to
// that thread's storage: it makes as many again without new chunks, and when it frees those
// itself, its chunks go back to the system while it still runs.
TEST(TriangleStorage, TrianglesFreedElsewhereComeBackToTheirThread) {
    if (!POOLED) GTEST_SKIP() << "triangles come from the general heap in this build";
    constexpr int COUNT = 30000;
    TRIANGLELIST made;
    std::promise<void> madeFirst, freedFirst;
    std::future<void> freed = freedFirst.get_future();
    size_t chunksForFirst = 0, chunksForSecond = 0, chunksAtTheEnd = 0;
    std::thread maker([&] {
        fill(made, 1, COUNT);
        chunksForFirst = TriangleStorageChunks();
        madeFirst.set_value();
        freed.wait();
        TRIANGLELIST again;
        fill(again, 2, COUNT);
        chunksForSecond = TriangleStorageChunks();
        again.Empty();
        chunksAtTheEnd = TriangleStorageChunks();
    });
    madeFirst.get_future().wait();
    made.Empty();
    freedFirst.set_value();
    maker.join();
    EXPECT_GT(chunksForFirst, 0u);
    EXPECT_EQ(chunksForSecond, chunksForFirst);
    EXPECT_EQ(chunksAtTheEnd, 0u);
}

}  // namespace
