// Canvases drawn on several threads at once: loader and movie threads draw beside the main thread,
// so each draw must give exactly what it gives alone. Every case is first drawn on this thread; the
// workers then replay the cases together and compare each result with that one.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "graphics/pixels/bitmap32.h"
#include "graphics/pixels/blit.h"
#include "graphics/pixels/surface_sprite_record.h"
#include "tests/graphics/pixels/graphics_test_support.h"

namespace {

constexpr int kWorkers = 4;
constexpr int kRounds = 40;

uint64_t Fingerprint(const TBitmap32& canvas) {
    uint64_t h = 1469598103934665603ull;
    const uint32_t* p = canvas.Pixels();
    for (int32_t i = 0; i < canvas.Width() * canvas.Height(); ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// One worker's drawing: its own canvas (made here, on the test's thread, like every TBitmap32 of the
// test) and a list of cases, each of which redraws the canvas from scratch.
struct Worker {
    TBitmap32 canvas;
    std::vector<std::function<void(TBitmap32&)>> cases;
    std::vector<uint64_t> expected;
    int mismatches = 0;

    void Record() {
        for (auto& draw : cases) {
            draw(canvas);
            expected.push_back(Fingerprint(canvas));
        }
    }
    void Replay() {
        for (int round = 0; round < kRounds; ++round) {
            for (size_t i = 0; i < cases.size(); ++i) {
                cases[i](canvas);
                if (Fingerprint(canvas) != expected[i]) ++mismatches;
            }
        }
    }
};

// Starts every worker's replay at the same moment and answers the mismatches of each.
std::vector<int> ReplayTogether(std::vector<std::unique_ptr<Worker>>& workers) {
    std::atomic<int> waiting{static_cast<int>(workers.size())};
    std::vector<std::thread> threads;
    for (auto& worker : workers) {
        threads.emplace_back([&waiting, w = worker.get()] {
            --waiting;
            while (waiting.load() > 0) std::this_thread::yield();
            w->Replay();
        });
    }
    for (std::thread& t : threads) t.join();
    std::vector<int> mismatches;
    for (auto& worker : workers) mismatches.push_back(worker->mismatches);
    return mismatches;
}

TEST(DrawingThreads, TrianglesOnSeveralThreadsMatchTheirSingleThreadedResult) {
    std::vector<std::unique_ptr<Worker>> workers;
    for (int w = 0; w < kWorkers; ++w) {
        auto worker = std::make_unique<Worker>();
        // Different heights, so that the workers' triangles cover different rows.
        ASSERT_TRUE(worker->canvas.Create(48 + 8 * w, 40 + 24 * w));
        PixelSource rnd(100 + w);
        const int32_t width = worker->canvas.Width(), height = worker->canvas.Height();
        for (int i = 0; i < 24; ++i) {
            int32_t p[6];
            for (int k = 0; k < 6; k += 2) {
                p[k] = rnd.Range(-8, width + 8);
                p[k + 1] = rnd.Range(-8, height + 8);
            }
            const uint32_t colour = rnd.OpaquePixel();
            worker->cases.push_back([=](TBitmap32& canvas) {
                canvas.Fill(0xFF000000u);
                canvas.Triangle(p[0], p[1], p[2], p[3], p[4], p[5], colour);
            });
        }
        worker->Record();
        workers.push_back(std::move(worker));
    }
    EXPECT_EQ(ReplayTogether(workers), std::vector<int>(kWorkers, 0));
}

TEST(DrawingThreads, StretchedBlitsOnSeveralThreadsMatchTheirSingleThreadedResult) {
    // The SIMD form looks columns and rows up in index tables built for each draw.
    ScopedPixelForm form(true);
    struct Picture {
        TBitmap32 bitmap;
        TSurfaceSprite sprite;
    };
    std::vector<std::unique_ptr<Picture>> pictures;
    std::vector<std::unique_ptr<Worker>> workers;
    for (int w = 0; w < kWorkers; ++w) {
        auto worker = std::make_unique<Worker>();
        ASSERT_TRUE(worker->canvas.Create(64 + 16 * w, 48 + 8 * w));
        auto picture = std::make_unique<Picture>();
        PixelSource rnd(200 + w);
        const int32_t pw = 9 + 5 * w, ph = 7 + 3 * w;
        ASSERT_TRUE(picture->bitmap.Create(pw, ph));
        for (int32_t i = 0; i < pw * ph; ++i) picture->bitmap.Pixels()[i] = rnd.OpaquePixel();
        picture->sprite.SetPicture(&picture->bitmap);
        const TSurfaceSprite* sprite = &picture->sprite;
        const int32_t width = worker->canvas.Width(), height = worker->canvas.Height();
        for (int i = 0; i < 24; ++i) {
            // Sizes differ from case to case, so the tables are rebuilt with other contents each time.
            const int32_t dw = rnd.Range(1, width), dh = rnd.Range(1, height);
            const int32_t x = rnd.Range(0, width - dw), y = rnd.Range(0, height - dh);
            worker->cases.push_back([=](TBitmap32& canvas) {
                canvas.Fill(0xFF000000u);
                BlitTables[kBlitStretchOpaque][0](canvas, x, y, *sprite, TRect(0, 0, pw, ph), dw, dh);
            });
        }
        worker->Record();
        workers.push_back(std::move(worker));
        pictures.push_back(std::move(picture));
    }
    EXPECT_EQ(ReplayTogether(workers), std::vector<int>(kWorkers, 0));
}

}  // namespace
