// libFuzzer harness: every input is written to a file and opened as a GCA and as a GCE archive;
// the directory is listed and every entry of up to 4 MiB is extracted. Every report is answered
// "go on", so damaged data reaches as far into the readers as it can.
//
// Build and a short run: tools/fuzz/smoke.sh (the test "fuzz_smoke" runs it).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/archive/orb_gca_archive.h"
#include "foundation/archive/orb_gce_archive.h"
#include "platform/files/files.h"
#include "platform/text/codepage.h"

namespace {

constexpr uint64_t kMaxExtract = 4u << 20;

// The file every input is written to; removed when the run ends.
struct TempFile {
    std::u16string path =
        platform::FromHostPath("/tmp/tessaly-archive-fuzz-" + std::to_string(getpid()) + ".bin");
    ~TempFile() { platform::DeleteFile(path); }
};

const std::u16string& TempPath() {
    static const TempFile file;
    return file.path;
}

void Exercise(OrbArchive& archive, const std::string& path) {
    archive.SetErrorCallback([](uint32_t, const std::string&, OrbArchive*) { return 0; });
    archive.SetPath(path);
    const int32_t count = archive.GetCount();
    std::vector<uint8_t> buffer;
    for (int32_t i = 0; i < count; ++i) {
        (void)archive.GetName(i);
        (void)archive.GetCrc(i);
        (void)archive.GetPackedSize(i);
        (void)archive.GetTime(i);
        const uint64_t size = archive.GetSize(i);
        if (size > kMaxExtract) continue;
        buffer.assign(static_cast<size_t>(size), 0);
        archive.ExtractToMemory(i, buffer.data());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        platform::File file;
        if (!file.Open(TempPath(), platform::File::kWrite | platform::File::kCreateAlways)) return 0;
        file.Write(data, size);
    }
    const std::string path = platform::Utf16ToAnsi(TempPath());
    static OrbGcaArchive gca;
    static bool allocated = gca.AllocateBuffers();
    if (allocated) {
        gca.SetPasswordGiven(false);
        gca.SetPassword("");
        Exercise(gca, path);
    }
    OrbGceArchive gce;
    Exercise(gce, path);
    return 0;
}
