/*
 * Turns source sound into the output's PCM in units of one PCM frame or one ADPCM block. Open
 * checks the formats, sizes both buffers and resets the resampling state; Convert then hands out
 * converted bytes and, when they run out, refills the source buffer through ReadSource and
 * converts again. Between the two, ConvertBuffer decodes each unit into stereo frames on the
 * 16-bit scale, resamples them linearly and stores them in the output's layout. Formats and totals
 * must be set before Open, because the buffer sizes and the step derive from them.
 */
#include "sound_input/sound/pcm_converter.h"

#include <algorithm>
#include <cstring>

#include "foundation/core/byte_order.h"
#include "sound_input/sound/adpcm_decoder.h"

namespace {

// One whole source frame in the fixed point of step_ and phase_.
constexpr uint64_t kOne = uint64_t{1} << 32;
constexpr uint64_t kMaxBufferBytes = 4u << 20;

bool IsSimplePcm(const TWaveFormat& format) {
    if (!format.IsPcm() || !format.IsPlausible()) return false;
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return false;
    return format.channels == 1 || format.channels == 2;
}

int32_t LoadSample(const uint8_t* bytes, uint16_t bits) {
    // 8-bit samples are unsigned around 128; both sizes are brought to the 16-bit scale.
    if (bits == 8) return (int32_t{bytes[0]} - 128) * 256;
    // The signed cast restores the sign: the bytes FF FF give -1, not 65535.
    return static_cast<int16_t>(LoadLe16(bytes));
}

// Clamping comes first because the casts would wrap. In 8 bits, -32768 becomes 0 and 32767 becomes
// 127 + 128 = 255.
void StoreSample(uint8_t* bytes, uint16_t bits, int32_t sample) {
    sample = std::clamp(sample, -32768, 32767);
    if (bits == 8) {
        bytes[0] = static_cast<uint8_t>((sample >> 8) + 128);
        return;
    }
    StoreLe16(bytes, static_cast<uint16_t>(static_cast<int16_t>(sample)));
}

}  // namespace

// Inside a destructor this call reaches this class's own Close, not a derived override.
TAcmConverter::~TAcmConverter() {
    Close();
}

bool TAcmConverter::CanConvert(const TWaveFormat& source, const TWaveFormat& destination) {
    if (!IsSimplePcm(destination)) return false;
    if (IsSimplePcm(source)) return true;
    return source.IsPlausible() && IsDecodableAdpcm(source);
}

// For 44100 Hz and 4-byte frames: 3 * 44100 * 4 / 16 = 33075 bytes, rounded up to 33076. An align
// of at least 1 keeps the division defined for a format not yet filled in.
uint32_t TAcmConverter::DefaultDestinationBufferSize(const TWaveFormat& destination) {
    const uint32_t align = std::max<uint32_t>(destination.blockAlign, 1);
    const uint64_t bytes = uint64_t{3} * destination.samplesPerSec * align / 16;
    return static_cast<uint32_t>((bytes + align - 1) / align * align);
}

bool TAcmConverter::Open(uint32_t /*flags*/) {
    Close();
    if (!CanConvert(sourceFormat_, destinationFormat_)) return false;
    adpcm_ = !sourceFormat_.IsPcm();
    const uint64_t framesPerUnit = adpcm_ ? AdpcmFramesInBlock(sourceFormat_, sourceFormat_.blockAlign) : 1;
    const uint64_t sourceRate = sourceFormat_.samplesPerSec;
    const uint64_t destinationRate = destinationFormat_.samplesPerSec;

    const uint32_t destinationAlign = destinationFormat_.blockAlign;
    uint64_t destinationBytes = destinationBufferSize_;
    if (destinationBytes == 0) destinationBytes = DefaultDestinationBufferSize(destinationFormat_);
    // A buffer must hold every output frame that one source unit yields, or conversion stalls.
    const uint64_t perUnit = (framesPerUnit * destinationRate + sourceRate - 1) / sourceRate + 2;
    // An ADPCM block of 505 frames going from 22050 to 44100 Hz needs 1010 + 2 = 1012 output
    // frames, so a smaller requested buffer is enlarged to that.
    destinationBytes = std::max(destinationBytes, perUnit * destinationAlign);
    destinationBytes = (destinationBytes + destinationAlign - 1) / destinationAlign * destinationAlign;

    // Enough source for one full destination buffer, plus what interpolation holds back.
    const uint64_t destinationFrames = destinationBytes / destinationAlign;
    // Continuing the 33076-byte example with a 22050 Hz source: 8269 output frames need 4135 + 1 =
    // 4136 source frames, which is 9 blocks of 505 frames, plus one spare block.
    const uint64_t sourceFrames =
        (destinationFrames * sourceRate + destinationRate - 1) / destinationRate + 1;
    const uint64_t units = (sourceFrames + framesPerUnit - 1) / framesPerUnit + (adpcm_ ? 1 : 0);
    const uint64_t sourceBytes = units * sourceFormat_.blockAlign;
    // Real files need a few hundred KiB at most; a format that asks for more is refused rather
    // than allowed to claim memory.
    if (sourceBytes > kMaxBufferBytes || destinationBytes > kMaxBufferBytes) return false;

    // The limit just checked makes these casts lossless. The rounded size replaces the requested
    // one, so a later Open starts from it unless the size is set again.
    destinationBufferSize_ = static_cast<uint32_t>(destinationBytes);
    sourceBufferSize_ = static_cast<uint32_t>(sourceBytes);
    sourceBuffer_.assign(sourceBufferSize_, 0);
    destinationBuffer_.assign(destinationBufferSize_, 0);
    unitFrames_.clear();
    unitFrames_.reserve(framesPerUnit);
    blockSamples_.assign(framesPerUnit * sourceFormat_.channels, 0);
    // 22050 to 44100 Hz gives half of kOne. Equal rates give exactly kOne, which selects the path
    // without interpolation.
    step_ = (sourceRate << 32) / destinationRate;
    phase_ = 0;
    havePrevious_ = false;
    framesTaken_ = 0;
    produced_ = 0;
    pending_ = 0;
    leftover_ = 0;
    consumed_ = 0;
    open_ = true;
    return true;
}

// consumed_ keeps its value here and is reset by the next Open.
void TAcmConverter::Close() {
    open_ = false;
    sourceBuffer_.clear();
    sourceBuffer_.shrink_to_fit();
    destinationBuffer_.clear();
    destinationBuffer_.shrink_to_fit();
    produced_ = 0;
    pending_ = 0;
    leftover_ = 0;
}

uint32_t TAcmConverter::ReadSource(void* /*buffer*/, uint32_t /*bytes*/) {
    return 0;
}

// Mono is copied to both sides, so the later steps handle only stereo frames.
TAcmConverter::Frame TAcmConverter::LoadFrame(const uint8_t* bytes) const {
    const uint16_t bits = sourceFormat_.bitsPerSample;
    Frame frame;
    frame.left = LoadSample(bytes, bits);
    frame.right = sourceFormat_.channels == 2 ? LoadSample(bytes + bits / 8, bits) : frame.left;
    return frame;
}

void TAcmConverter::StoreFrame(uint8_t* bytes, Frame frame) const {
    const uint16_t bits = destinationFormat_.bitsPerSample;
    if (destinationFormat_.channels == 1) {
        StoreSample(bytes, bits, (frame.left + frame.right) >> 1);
        return;
    }
    StoreSample(bytes, bits, frame.left);
    StoreSample(bytes + bits / 8, bits, frame.right);
}

// A short last block may give fewer frames than blockSamples_ has room for, so only the returned
// count is copied.
void TAcmConverter::DecodeUnit(const uint8_t* bytes, uint32_t size) {
    unitFrames_.clear();
    if (!adpcm_) {
        unitFrames_.push_back(LoadFrame(bytes));
        return;
    }
    const uint32_t frames = DecodeAdpcmBlock(sourceFormat_, bytes, size, blockSamples_.data());
    const bool stereo = sourceFormat_.channels == 2;
    for (uint32_t i = 0; i < frames; ++i) {
        Frame frame;
        frame.left = blockSamples_[stereo ? 2 * i : i];
        frame.right = blockSamples_[stereo ? 2 * i + 1 : i];
        unitFrames_.push_back(frame);
    }
}

// A dry run of the loop in ConvertBuffer on copies of the state; the two must stay in step, or the
// check for room there no longer matches what is written.
uint64_t TAcmConverter::OutputsOfUnit() const {
    if (step_ == kOne) return unitFrames_.size();
    uint64_t outputs = 0;
    uint64_t phase = phase_;
    bool primed = havePrevious_;
    for (size_t i = 0; i < unitFrames_.size(); ++i) {
        if (!primed) {
            primed = true;
            continue;
        }
        // Counts the positions phase, phase + step_ and so on below kOne. With a step of half a
        // frame and phase 0 that is 2; with a step of two frames it alternates between 1 and 0.
        const uint64_t count = phase < kOne ? (kOne - phase - 1) / step_ + 1 : 0;
        outputs += count;
        phase = phase + count * step_ - kOne;
    }
    return outputs;
}

void TAcmConverter::ConvertBuffer(uint32_t sourceLength, bool last, uint32_t& used, uint32_t& produced) {
    const uint32_t unitBytes = sourceFormat_.blockAlign;
    const uint32_t destinationAlign = destinationFormat_.blockAlign;
    used = 0;
    produced = 0;
    while (used < sourceLength) {
        uint32_t size = unitBytes;
        if (sourceLength - used < unitBytes) {
            // An incomplete PCM frame is left unused even at the end; an incomplete ADPCM block
            // waits until no more bytes come.
            if (!last || !adpcm_) return;
            size = sourceLength - used;
        }
        DecodeUnit(sourceBuffer_.data() + used, size);
        // The padding frames of a compressed file's last block are not sound.
        if (frameLimit_ >= 0) {
            // With a limit of 1000 and blocks of 505 frames, the second block keeps 495. Later
            // blocks become empty but their bytes still count as used.
            const uint64_t limit = static_cast<uint64_t>(frameLimit_);
            const uint64_t room = limit > framesTaken_ ? limit - framesTaken_ : 0;
            if (unitFrames_.size() > room) unitFrames_.resize(room);
        }
        // A unit is taken only when all its output fits, so that a later conversion resumes
        // exactly at the next one.
        if (produced + OutputsOfUnit() * destinationAlign > destinationBufferSize_) return;
        for (const Frame& current : unitFrames_) {
            if (step_ == kOne) {
                StoreFrame(destinationBuffer_.data() + produced, current);
                produced += destinationAlign;
                continue;
            }
            // Output lies between two frames, so the very first one only becomes the left end
            // point.
            if (!havePrevious_) {
                previous_ = current;
                havePrevious_ = true;
                continue;
            }
            // Halfway between 100 and 200 the fraction is 32768 and the result 150. The product
            // needs 64 bits, since a difference can reach 65535.
            for (; phase_ < kOne; phase_ += step_) {
                const int64_t fraction = static_cast<int64_t>(phase_ >> 16);
                Frame out;
                out.left =
                    previous_.left + static_cast<int32_t>(((current.left - previous_.left) * fraction) >> 16);
                out.right = previous_.right +
                            static_cast<int32_t>(((current.right - previous_.right) * fraction) >> 16);
                StoreFrame(destinationBuffer_.data() + produced, out);
                produced += destinationAlign;
            }
            // Subtracting keeps the remainder across frames, units and calls; resetting to 0 would
            // drift the pitch.
            phase_ -= kOne;
            previous_ = current;
        }
        framesTaken_ += unitFrames_.size();
        used += size;
    }
}

uint32_t TAcmConverter::Convert(void* buffer, uint32_t bytes) {
    if (!open_) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    for (;;) {
        const uint32_t handed = std::min(pending_, bytes - delivered);
        if (handed > 0) {
            if (out != nullptr)
                std::memcpy(out + delivered, destinationBuffer_.data() + produced_ - pending_, handed);
            pending_ -= handed;
            delivered += handed;
        }
        if (delivered == bytes) break;

        // Read no further than the source total: the bytes already read are the consumed ones plus
        // the leftover ones still in the buffer.
        const uint64_t read = uint64_t{consumed_} + leftover_;
        const uint64_t remaining = sourceTotal_ > read ? sourceTotal_ - read : 0;
        const uint32_t room =
            static_cast<uint32_t>(std::min<uint64_t>(sourceBufferSize_ - leftover_, remaining));
        // The outer min keeps leftover_ within the buffer even if ReadSource reports more than was
        // asked.
        const uint32_t got =
            room > 0 ? std::min(ReadSource(sourceBuffer_.data() + leftover_, room), room) : 0;
        // Units left over from a full destination buffer still convert after the source has
        // ended, and so does a short last ADPCM block.
        const bool last = got == 0;
        if (last && leftover_ == 0) break;

        const uint32_t length = leftover_ + got;
        uint32_t used = 0;
        uint32_t produced = 0;
        // Reached only with pending_ at 0, so overwriting the destination buffer from its start
        // loses nothing.
        ConvertBuffer(length, last, used, produced);
        leftover_ = length - used;
        if (leftover_ > 0 && used > 0)
            std::memmove(sourceBuffer_.data(), sourceBuffer_.data() + used, leftover_);
        consumed_ += used;
        produced_ = produced;
        pending_ = produced;
        // Without progress another pass would meet the same bytes, such as a stray byte after the
        // last PCM frame, and loop forever.
        if (used == 0 && produced == 0) break;
    }
    return delivered;
}

// Call before Open. A null reader leaves the earlier formats and totals in place, but ReadSource
// then reports the end.
void TAcmReaderConverter::SetReader(TWaveReader* reader) {
    reader_ = reader;
    if (reader_ == nullptr || reader_->GetFormat() == nullptr) return;
    SetSourceFormat(*reader_->GetFormat());
    SetSourceTotal(reader_->GetDataSize());
    SetFrameLimit(reader_->GetFormat()->IsPcm() ? -1 : reader_->GetFrames());
}

uint32_t TAcmReaderConverter::ReadSource(void* buffer, uint32_t bytes) {
    return reader_ != nullptr ? reader_->Read(buffer, bytes) : 0;
}
