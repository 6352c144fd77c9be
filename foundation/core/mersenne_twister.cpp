#include "foundation/core/mersenne_twister.h"

namespace {

constexpr int kShift = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

uint32_t Twist(uint32_t current, uint32_t next, uint32_t far) {
    const uint32_t y = (current & kUpperMask) | (next & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
}

}  // namespace

void MersenneTwister::SeedWords(uint32_t seed, uint32_t* words) {
    for (int i = 0; i < kStateWords; ++i) {
        const uint32_t next = 69069u * seed + 1u;
        words[i] = (seed & 0xFFFF0000u) | (next >> 16);
        seed = 69069u * next + 1u;
    }
}

void MersenneTwister::Seed(uint32_t seed) {
    SeedWords(seed, state_.data());
    Generate();
}

void MersenneTwister::FillFromArray(const uint32_t* words, size_t count) {
    for (int i = 0; i < kStateWords; ++i) {
        state_[i] = count == 0 ? 0 : words[static_cast<size_t>(i) % count];
    }
    Generate();
}

void MersenneTwister::Generate() {
    // The recurrence in three stretches, so that no index needs a modulo: the far word is ahead of
    // k until k + 397 wraps, and the last word pairs with the (already twisted) first.
    int k = 0;
    for (; k < kStateWords - kShift; ++k) state_[k] = Twist(state_[k], state_[k + 1], state_[k + kShift]);
    for (; k < kStateWords - 1; ++k) {
        state_[k] = Twist(state_[k], state_[k + 1], state_[k + kShift - kStateWords]);
    }
    state_[kStateWords - 1] = Twist(state_[kStateWords - 1], state_[0], state_[kShift - 1]);
    for (int i = 0; i < kStateWords; ++i) {
        uint32_t y = state_[i];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        output_[i] = y;
    }
    index_ = 0;
}
