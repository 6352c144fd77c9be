/*
 * Produces a keystream and XORs it over data. SetKey, InitByArray and Init each give the generator
 * a new state and zero counter_; Crypt then calls NextWord at every fourth byte. Both sides must
 * therefore start alike and process the same number of bytes in order.
 */
#include "foundation/archive/orb_cipher.h"

#include <algorithm>
#include <bit>

#include "foundation/archive/orb_path.h"

OrbMt19937::OrbMt19937(uint32_t seed) : simd_(OrbHasMmx()) {
    Seed(seed);
}

OrbGcaCipher::OrbGcaCipher(uint32_t defaultSeed) : defaultSeed_(defaultSeed), generator_(defaultSeed) {}

void OrbGcaCipher::SetKey(std::string_view text) {
    counter_ = 0;
    std::array<uint32_t, OrbMt19937::kStateWords> key{};
    for (size_t i = 0; i < text.size(); ++i) {
        // Key bytes are widened with their sign: 0x80 and above fill the upper bytes with ones.
        uint32_t w = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[i])));
        w |= w << 8;
        w |= w << 16;
        const size_t j = (i + 1) % OrbMt19937::kStateWords;
        key[j] = w ^ (key[j] << 8);
    }
    // Slot 0 stays zero for short texts: "A" repeats {0, 0x41414141} over the seed words, changing
    // the odd ones. An empty text leaves them as seeded.
    const size_t period = std::min<size_t>(text.size() + 1, OrbMt19937::kStateWords);
    std::array<uint32_t, OrbMt19937::kStateWords> words;
    OrbMt19937::SeedWords(defaultSeed_, words.data());
    for (size_t i = 0; i < words.size(); ++i) words[i] ^= key[i % period];
    generator_.FillFromArray(words.data(), words.size());
}

void OrbGcaCipher::InitByArray(const uint32_t* words, size_t count) {
    counter_ = 0;
    generator_.FillFromArray(words, count);
}

void OrbGcaCipher::Init(uint32_t seed) {
    counter_ = 0;
    generator_.Seed(seed);
}

void OrbGcaCipher::Reset() {
    Init(defaultSeed_);
}

uint32_t OrbGcaCipher::NextWord() {
    uint32_t x[8];
    for (uint32_t& v : x) v = generator_.Next();
    // The rotation is the low five bits of the XOR of e's four bytes: 0x01020408 gives 0x0F, so
    // 15.
    uint32_t e = x[1] ^ x[3];
    e ^= e >> 16;
    uint32_t word = std::rotl(x[0] ^ x[2], static_cast<int>(((e >> 8) ^ e) & 31));
    uint32_t a = x[5] ^ x[7];
    a ^= a >> 16;
    word ^= std::rotl(x[4] ^ x[6], static_cast<int>(((a >> 8) ^ a) & 31));
    return word;
}

void OrbGcaCipher::Crypt(void* buffer, size_t length) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i) {
        // The lane follows the running counter, so calls may split data anywhere: after 3 bytes,
        // the next call starts with the top byte of word_.
        const unsigned lane = static_cast<unsigned>(counter_ & 3);
        if (lane == 0) word_ = NextWord();
        p[i] ^= static_cast<uint8_t>(word_ >> (8 * lane));
        ++counter_;
    }
}
