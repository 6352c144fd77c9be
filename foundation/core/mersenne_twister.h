#pragma once
// MT19937 of Matsumoto and Nishimura in its 1998 reference form, with the 1998 seeding: the 624
// state words and one block of 624 tempered outputs, produced together. The engine's generator
// (TMt19937) and the archive cipher's generator (OrbMt19937) are both this engine with their own
// seeding rules around it.

#include <array>
#include <cstddef>
#include <cstdint>

class MersenneTwister {
  public:
    static constexpr int kStateWords = 624;

    // The 624 words the 1998 seeding forms from seed, without generating a block.
    static void SeedWords(uint32_t seed, uint32_t* words);

    // Fills the state from the seed and generates the first block.
    void Seed(uint32_t seed);
    // State word i := words[i mod count] (all zero for count 0), then generates a block.
    void FillFromArray(const uint32_t* words, size_t count);
    // Twists the state and tempers all 624 words into the output block; the next output is its first.
    void Generate();

    // Whether every output of the current block has been handed out (true before the first block).
    bool BlockUsedUp() const { return index_ >= kStateWords; }
    // The next output of the current block; the caller has made sure one is left.
    uint32_t TakeOutput() { return output_[index_++]; }
    // The next output, generating a new block when the current one is used up.
    uint32_t Next() {
        if (BlockUsedUp()) Generate();
        return TakeOutput();
    }

  private:
    std::array<uint32_t, kStateWords> state_{};
    std::array<uint32_t, kStateWords> output_{};
    int index_ = kStateWords;
};
