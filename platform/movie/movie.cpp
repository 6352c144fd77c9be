/*
 * Keeps two process-wide test switches in atomics, so one thread may set them while another reads;
 * both start off (false and -1).
 */
#include "platform/movie/movie.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> gSynchronous{false};
std::atomic<int32_t> gFailureAfter{-1};

}  // namespace

void SetMovieFramesSynchronous(bool synchronous) {
    gSynchronous.store(synchronous);
}
bool MovieFramesSynchronous() {
    return gSynchronous.load();
}
void SetMovieDecoderFailureAfter(int32_t frames) {
    gFailureAfter.store(frames);
}
int32_t MovieDecoderFailureAfter() {
    return gFailureAfter.load();
}

}  // namespace platform
