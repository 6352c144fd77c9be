#include "graphics/stage/movie_player.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/files/files.h"
#include "platform/movie/movie.h"
#include "sound_input/sound/sound_device.h"

namespace {

// How often a busy back surface is asked again before the frame is left out.
constexpr int kBusyRetries = 16;

// Packs 0x00RRGGBB words into a surface's pixel format.
class PixelPacker {
  public:
    explicit PixelPacker(const platform::PixelFormat& format)
        : bytes_((format.bits + 7) / 8), red_(format.red), green_(format.green), blue_(format.blue) {}

    // Palettised and odd formats are not drawn into.
    bool Usable() const { return bytes_ >= 2 && bytes_ <= 4 && red_.bits && green_.bits && blue_.bits; }
    int32_t Bytes() const { return bytes_; }

    uint32_t Pack(uint32_t xrgb) const {
        return red_.Place((xrgb >> 16) & 0xFF) | green_.Place((xrgb >> 8) & 0xFF) | blue_.Place(xrgb & 0xFF);
    }
    void Store(uint8_t* to, uint32_t raw) const {
        for (int32_t i = 0; i < bytes_; ++i) to[i] = static_cast<uint8_t>(raw >> (8 * i));
    }

  private:
    struct Channel {
        explicit Channel(uint32_t mask)
            : shift(mask ? std::countr_zero(mask) : 0), bits(mask ? std::popcount(mask) : 0) {}
        // An 8-bit value scaled to the channel's width, rounded.
        uint32_t Place(uint32_t value) const {
            const uint32_t top = (bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1);
            return static_cast<uint32_t>((static_cast<uint64_t>(value) * top + 127) / 255) << shift;
        }
        int shift;
        int bits;
    };
    int32_t bytes_;
    Channel red_;
    Channel green_;
    Channel blue_;
};

// A rectangle's edges in 64 bits: a script may place a movie anywhere, and the sums must not
// overflow.
struct Edges {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
};

// Copies a width x height xRGB picture into `dest` of the target, scaled to it (nearest pixel) and
// cut to the surface. A lost surface, or one that stays busy, misses this frame.
void DrawScaled(platform::DisplaySurface& target, const Edges& dest, const uint32_t* pixels, int32_t width,
                int32_t height) {
    const PixelPacker packer(target.Format());
    const int64_t destWidth = dest.right - dest.left;
    const int64_t destHeight = dest.bottom - dest.top;
    if (!packer.Usable() || destWidth <= 0 || destHeight <= 0) return;
    const auto left = static_cast<int32_t>(std::clamp<int64_t>(dest.left, 0, target.Width()));
    const auto top = static_cast<int32_t>(std::clamp<int64_t>(dest.top, 0, target.Height()));
    const auto right = static_cast<int32_t>(std::clamp<int64_t>(dest.right, 0, target.Width()));
    const auto bottom = static_cast<int32_t>(std::clamp<int64_t>(dest.bottom, 0, target.Height()));
    if (left >= right || top >= bottom) return;

    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    platform::DisplayResult locked = target.Lock(&bits, &pitch);
    for (int tries = 0; locked == platform::DisplayResult::StillDrawing && tries < kBusyRetries; ++tries)
        locked = target.Lock(&bits, &pitch);
    if (locked != platform::DisplayResult::Ok) return;

    std::vector<int32_t> columns(static_cast<size_t>(right - left));
    for (int32_t x = left; x < right; ++x)
        columns[x - left] = static_cast<int32_t>(((x - dest.left) * width) / destWidth);
    for (int32_t y = top; y < bottom; ++y) {
        const auto sy = static_cast<int32_t>(((y - dest.top) * height) / destHeight);
        const uint32_t* from = pixels + static_cast<size_t>(sy) * width;
        uint8_t* to = bits + static_cast<size_t>(y) * pitch + static_cast<size_t>(left) * packer.Bytes();
        for (int32_t column : columns) {
            packer.Store(to, packer.Pack(from[column]));
            to += packer.Bytes();
        }
    }
    target.Unlock();
}

}  // namespace

TMoviePlayer::TMoviePlayer() = default;

TMoviePlayer::~TMoviePlayer() {
    Close();
}

int TMoviePlayer::Play() {
    if (!stream_) return 0;
    stream_->Seek(0);
    stream_->Run();
    return 1;
}

int TMoviePlayer::TogglePause() {
    if (!stream_) return 0;
    if (stream_->IsRunning()) {
        pausedTime_ = stream_->GetTime();
        stream_->Stop();
    } else {
        stream_->Seek(pausedTime_);
        stream_->Run();
    }
    return 1;
}

int TMoviePlayer::Stop() {
    if (!stream_) return 0;
    stream_->Stop();
    return 1;
}

void TMoviePlayer::Pause() {
    if (!stream_) return;
    pausedTime_ = stream_->GetTime();
    stream_->Stop();
}

void TMoviePlayer::Resume() {
    if (!stream_) return;
    stream_->Seek(pausedTime_);
    stream_->Run();
}

int TMoviePlayer::SetDisplay(platform::DisplayBackend* display) {
    display_ = display;
    if (!stream_) return 1;
    Close();
    const std::u16string name = fileName_;
    return Open(name);
}

int TMoviePlayer::GetVolume() {
    if (!stream_ || !stream_->HasAudio()) return -1;
    int32_t volume = 0;
    return stream_->GetVolume(volume) ? volume : -1;
}

int TMoviePlayer::SetVolume(int volume) {
    if (!stream_ || !stream_->HasAudio()) return -1;
    return stream_->SetVolume(volume) ? 0 : 1;
}

void TMoviePlayer::SetRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
}

int TMoviePlayer::Open(std::u16string_view name) {
    fileName_ = std::u16string(name);
    // A movie already open gives way to the new one rather than being lost open.
    Close();
    // A longer name is refused rather than cut to another file's name.
    if (name.empty() || name.size() > kMaxNameLength) return 0;
    const std::optional<std::string> host = platform::ToHostPath(name);
    if (!host) return 0;
    TSoundDeviceLock soundLock;
    stream_ = platform::OpenMovie(*host, TSoundDevice::GetOutput());
    return stream_ ? 1 : 0;
}

void TMoviePlayer::Close() {
    if (!stream_) return;
    if (IsRunning()) Stop();
    stream_.reset();
}

bool TMoviePlayer::IsRunning() const {
    return stream_ && stream_->IsRunning();
}

int TMoviePlayer::DrawFrame(platform::DisplaySurface* target, const TPoint& offset) {
    if (!stream_ || !target) return 0;
    if (stream_->TakeFrame() == platform::MovieFrameResult::End) {
        Close();
        return 0;
    }
    const uint32_t* pixels = stream_->Pixels();
    if (!pixels) return 1;  // nothing decoded yet: the target keeps what it shows
    const bool sized = width_ != -1 && height_ != -1;
    Edges dest;
    dest.left = int64_t{x_} + offset.x;
    dest.top = int64_t{y_} + offset.y;
    dest.right = dest.left + (sized ? width_ : stream_->Width());
    dest.bottom = dest.top + (sized ? height_ : stream_->Height());
    DrawScaled(*target, dest, pixels, stream_->Width(), stream_->Height());
    return 1;
}
