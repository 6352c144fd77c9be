// libFuzzer harness for the save-state archive reader. An input is a program of archive operations
// (its first byte is the program length, then the program, see state_archive_fuzz_ops.h) and the
// archive bytes that follow. Loading must either succeed or raise TError 0x100C / 0x100D; what
// loads must store and load again to the same values.
//
// Build and a short run: tools/fuzz/smoke.sh (the test "fuzz_smoke" runs it).

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/core/exceptions.h"
#include "tools/fuzz/state_archive_fuzz_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const size_t programLength = std::min<size_t>(data[0], size - 1);
    std::span<const uint8_t> program(data + 1, programLength);
    const uint8_t* archiveBytes = data + 1 + programLength;
    const size_t archiveSize = size - 1 - programLength;

    std::vector<fuzz::Slot> loaded;
    try {
        TMemoryStream input(archiveBytes, static_cast<uint32_t>(archiveSize));
        TStateArchive archive(&input, false, false);
        fuzz::Run(archive, program, loaded);
    } catch (const TError& error) {
        if (error.GetCode() != 0x100C && error.GetCode() != 0x100D) std::abort();
        return 0;
    }

    TMemoryStream stored;
    {
        TStateArchive archive(&stored, true, false);
        fuzz::Run(archive, program, loaded);
        if (archive.HasWriteError()) std::abort();
    }
    stored.Seek(0, kSeekBegin);
    std::vector<fuzz::Slot> again;
    TStateArchive archive(&stored, false, false);
    fuzz::Run(archive, program, again);  // must not throw: it reads what was just written
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (!fuzz::SameValues(loaded[i], again[i])) std::abort();
    }
    return 0;
}
