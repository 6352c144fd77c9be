#pragma once
// The GCA stream cipher: a byte keystream drawn from the library's Mersenne Twister, whose state is
// formed from a key text, XOR-ed over the data (enciphering and deciphering are one operation).
// Also the key settings that reader and writer share.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/core/mersenne_twister.h"

// The values with which GCA archives are enciphered. A reader opens only archives written with the
// same values; the writer under tools/gca takes the same structure, so both sides use these
// defaults unless a caller sets others.
struct OrbGcaKeySettings {
    // Appended to the password for the directory's key text (six ASCII letters).
    std::string directorySuffix = "Lumvex";
    // Stands in for the password when the password text is empty (17 ASCII characters).
    std::string defaultKey = "Tessaly-Orb-Key17";
    // Seeds the generator at construction, in Reset, and as the base of every key schedule.
    uint32_t defaultSeed = 0x2C9277B5u;
};

// The library's generator: the core's MT19937 engine with the 1998 reference seeding and a plain
// array fill, independent of the engine's TMt19937 (its own state and seeding rules).
class OrbMt19937 {
  public:
    static constexpr int kStateWords = MersenneTwister::kStateWords;

    explicit OrbMt19937(uint32_t seed);
    void Seed(uint32_t seed) { engine_.Seed(seed); }
    // State word i := words[i mod count] (all zero for count 0), then a regeneration.
    void FillFromArray(const uint32_t* words, size_t count) { engine_.FillFromArray(words, count); }
    uint32_t Next() { return engine_.Next(); }
    // The words the reference seeding produces from `seed`, without regenerating.
    static void SeedWords(uint32_t seed, uint32_t* words) { MersenneTwister::SeedWords(seed, words); }
    // Whether the processor has MMX; the regeneration gives identical results either way, so the
    // flag only records what the library found.
    bool UsesSimd() const { return simd_; }

  private:
    MersenneTwister engine_;
    bool simd_ = false;
};

class OrbGcaCipher {
  public:
    explicit OrbGcaCipher(uint32_t defaultSeed = OrbGcaKeySettings{}.defaultSeed);
    virtual ~OrbGcaCipher() = default;
    OrbGcaCipher(const OrbGcaCipher&) = default;
    OrbGcaCipher& operator=(const OrbGcaCipher&) = default;

    // Forms the generator state from a narrow key text and restarts the keystream.
    virtual void SetKey(std::string_view text);
    virtual void InitByArray(const uint32_t* words, size_t count);
    virtual void Init(uint32_t seed);
    // Restarts from the default seed.
    virtual void Reset();
    // XORs the next `length` keystream bytes over the buffer.
    virtual void Crypt(void* buffer, size_t length);
    virtual void Process(void* buffer, size_t length) { Crypt(buffer, length); }

    uint64_t Counter() const { return counter_; }
    uint32_t DefaultSeed() const { return defaultSeed_; }

  private:
    uint32_t NextWord();

    uint32_t defaultSeed_;
    uint64_t counter_ = 0;
    uint32_t word_ = 0;
    OrbMt19937 generator_;
};
