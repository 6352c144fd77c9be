/*
 * Binds FFmpeg at run time: opens its shared libraries, then looks up each listed function by name
 * into one table that callers share. Opening comes first because the lookups need the handles.
 * Callers get the complete table or null.
 */
#include "platform/ffmpeg/ffmpeg_library.h"

#include <dlfcn.h>

#include <string>

namespace ffmpeg {
namespace {

// The shared libraries of the major versions the headers describe.
#define TESSALY_FFMPEG_SONAME(library, major) ("lib" #library ".so." + std::to_string(major))

struct Libraries {
    void* avutil = nullptr;
    void* avcodec = nullptr;
    void* avformat = nullptr;
    void* swresample = nullptr;
    void* swscale = nullptr;
};

bool OpenLibraries(Libraries& libraries) {
    // Dependencies first; the handles stay open for the rest of the process.
    const auto open = [](const std::string& soname) { return dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL); };
    // With a header major of 59 this asks for "libavutil.so.59", so a library of another major is
    // not picked up.
    libraries.avutil = open(TESSALY_FFMPEG_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR));
    libraries.swresample = open(TESSALY_FFMPEG_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR));
    libraries.swscale = open(TESSALY_FFMPEG_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR));
    libraries.avcodec = open(TESSALY_FFMPEG_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR));
    libraries.avformat = open(TESSALY_FFMPEG_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR));
    return libraries.avutil && libraries.swresample && libraries.swscale && libraries.avcodec &&
           libraries.avformat;
}

bool Resolve(const Libraries& libraries, Functions& functions) {
    bool complete = true;
// X(avutil, av_free) becomes dlsym(libraries.avutil, "av_free"), cast to the header's type; one
// missing name clears `complete` for good.
#define TESSALY_FFMPEG_RESOLVE(library, name)                                              \
    functions.name = reinterpret_cast<decltype(&::name)>(dlsym(libraries.library, #name)); \
    complete = complete && functions.name != nullptr;
    TESSALY_FFMPEG_FUNCTIONS(TESSALY_FFMPEG_RESOLVE)
#undef TESSALY_FFMPEG_RESOLVE
    return complete;
}

}  // namespace

const Functions* Load() {
    // Initialised once even when threads race here; a null result is kept too, so failure is not
    // retried.
    static const Functions* const loaded = []() -> const Functions* {
        static Libraries libraries;
        static Functions functions;
        // The order matters: Resolve runs only when every handle is non-null.
        if (!OpenLibraries(libraries) || !Resolve(libraries, functions)) return nullptr;
        return &functions;
    }();
    return loaded;
}

}  // namespace ffmpeg
