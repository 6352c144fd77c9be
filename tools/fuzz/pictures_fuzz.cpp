// libFuzzer harness: every input is decoded from memory by each built-in picture filter (BMP, raw
// ARGB, PNG, JPEG) whatever its first bytes, then offered to the file manager's filter search; every
// picture that decodes is taken over by a TDib and read pixel by pixel, so blocks that do not agree
// with their header show up as out-of-bounds reads.
//
// Build and a short run: tools/fuzz/smoke.sh (the test "fuzz_smoke" runs it).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/pictures/bmp_filter.h"
#include "foundation/pictures/dib.h"
#include "foundation/pictures/file_manager.h"
#include "foundation/pictures/jpeg_filter.h"
#include "foundation/pictures/png_filter.h"

namespace {

// Small pictures keep the runs fast; the limit itself is part of what is tested.
constexpr uint64_t kFuzzMaxPictureBytes = 4u << 20;

volatile uint32_t pixelSink = 0;

void ReadEveryPixel(MemBlock info, MemBlock bits) {
    TDib dib;
    dib.Attach(std::move(info), std::move(bits));
    if (dib.IsEmpty()) return;
    uint32_t sum = 0;
    for (int32_t y = 0; y < dib.GetAbsHeight(); ++y) {
        for (int32_t x = 0; x < dib.GetWidth(); ++x) sum += dib.GetPixel(x, y);
    }
    pixelSink = sum;
}

TFileManager& Manager() {
    static TFileManager* manager = [] {
        auto* m = new TFileManager();
        m->AddFilter(std::make_unique<TBmpFilter>());
        m->AddFilter(std::make_unique<TArgbFilter>());
        m->AddFilter(std::make_unique<TJpegFilter>());
        m->AddFilter(std::make_unique<TPngFilter>());
        return m;
    }();
    return *manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetMaxPictureBytes(kFuzzMaxPictureBytes);
    TFileManager& manager = Manager();
    for (TPluginFilter* filter = manager.FirstFilter(); filter; filter = manager.NextFilter()) {
        MemBlock info, bits;
        const int32_t result =
            filter->GetPicture(data, static_cast<int64_t>(size), kPluginInputMemory, info, bits, nullptr, 0);
        if (result != kPluginSuccess && (info || bits)) __builtin_trap();  // a failure hands nothing out
        if (result == kPluginSuccess) ReadEveryPixel(std::move(info), std::move(bits));
    }
    if (TPluginFilter* filter = manager.FindFilterForMemory(u"fuzz", data, static_cast<int64_t>(size))) {
        MemBlock info, bits;
        if (filter->GetPicture(data, static_cast<int64_t>(size), kPluginInputMemory, info, bits, nullptr,
                               0) == kPluginSuccess) {
            ReadEveryPixel(std::move(info), std::move(bits));
        }
    }
    return 0;
}
