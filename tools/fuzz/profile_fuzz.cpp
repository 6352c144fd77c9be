// libFuzzer harness for the settings-file reader and writer: an input is the image of a settings
// file (any encoding). A few keys are looked up, and a key written into the image must read back.
//
// Build and a short run: tools/fuzz/smoke.sh (the test "fuzz_smoke" runs it).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/files/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64u << 10)) return 0;
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    platform::LookupProfileValue(image, u"Status", u"WindowPos");
    platform::LookupProfileValue(image, u"q8setting", u"TITLE");
    platform::LookupProfileValue(image, u"", u"");

    const std::string written = platform::UpdateProfileImage(image, u"Status", u"WindowPos", u"12,34");
    if (platform::LookupProfileValue(written, u"STATUS", u"windowpos") != u"12,34") std::abort();
    const std::string removed = platform::UpdateProfileImage(written, u"Status", u"Font", std::nullopt);
    if (platform::LookupProfileValue(removed, u"Status", u"WindowPos") != u"12,34") std::abort();
    return 0;
}
