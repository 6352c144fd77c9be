/*
 * Checks pixel arithmetic, blend rules, rectangle fills and the choice between the plain and SIMD
 * forms, mostly by comparing results with a reference model in the ref namespace. Small input
 * ranges are walked in full; whole pixels are drawn from a PixelSource instead. The lower steps
 * such as Div255 and MulCore are tested before the rules and fills. The form is process-wide
 * state, so tests that change it do so through a scoped object or put the saved value back.
 */
#include "graphics/pixels/pixel_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/graphics/pixels/graphics_test_support.h"

namespace {

TEST(PixelArithmetic, Div255IsFloorDivisionOverTheWholeProductRange) {
    // 65025 is 255 * 255, the largest value that d * (255 - a) + s * a can reach with byte inputs.
    for (uint32_t v = 0; v <= 65025; ++v) ASSERT_EQ(Div255(v), v / 255) << v;
}

TEST(PixelArithmetic, ChannelCompositesMatchTheirFormulasForAllInputs) {
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t d = 0; d < 256; ++d) {
            for (uint32_t s = 0; s < 256; ++s) {
                // One channel in red, the others fixed, so every (d, s, a) triple is visited.
                const uint32_t got = BlendOpaque(d << 16, s << 16, a);
                // For d = 200, s = 100 and a = 128 the sum is 25400 + 12800 = 38200, and 38200 /
                // 255 rounds down to 149. The result must also be opaque, with green and blue left
                // at 0.
                ASSERT_EQ(got, 0xFF000000u | ((d * (255 - a) + s * a) / 255) << 16)
                    << d << " " << s << " " << a;
                ASSERT_EQ(MulCore(d, s, a), ref::MulCore(d, s, a)) << d << " " << s << " " << a;
            }
            // Scale takes no source value, so it is checked once for each (d, a) pair, outside the
            // inner loop.
            ASSERT_EQ(Scale(d, a), ref::Scale(d, a));
        }
    }
}

TEST(PixelArithmetic, ArgbCompositeMatchesItsFormulaForAllAlphaPairs) {
    // Ten channel values stand in for the full range, since all 65536 alpha pairs are already
    // visited for each (d, s) combination.
    const uint32_t channels[] = {0, 1, 2, 17, 100, 127, 128, 200, 254, 255};
    for (uint32_t dA = 0; dA < 256; ++dA) {
        for (uint32_t sA = 0; sA < 256; ++sA) {
            for (uint32_t d : channels) {
                for (uint32_t s : channels) {
                    // The channels cross over: red goes from d to s, green from s to d and blue
                    // from d to 255. A result that mixed up two channels would therefore show.
                    const uint32_t dp = (dA << 24) | (d << 16) | (s << 8) | d;
                    const uint32_t sp = (sA << 24) | (s << 16) | (d << 8) | 255;
                    ASSERT_EQ(BlendArgb(dA, dp, sA, sp), ref::BlendArgb(dA, dp, sA, sp)) << dA << " " << sA;
                }
            }
        }
    }
}

TEST(PixelArithmetic, DocumentedValues) {
    for (uint32_t s : {0x00000000u, 0x12345678u, 0xFFFFFFFFu, 0x80FF0080u}) {
        // At weight 255 the source colour replaces the target completely, and the result is opaque
        // whatever the top byte of s holds.
        EXPECT_EQ(BlendOpaque(0x55AA33CCu, s, 255), (s & 0xFFFFFF) | 0xFF000000u);
        for (uint32_t dA : {0u, 1u, 128u, 255u})
            EXPECT_EQ(BlendArgb(dA, 0x10203040u, 255, s), (s & 0xFFFFFF) | 0xFF000000u);
    }
    // A white source leaves the target channel unchanged at this weight, while a black one at
    // weight 128 halves it.
    EXPECT_EQ(MulCore(200, 255, 77), 200u);
    EXPECT_EQ(MulCore(200, 0, 128), 100u);
    // These three values fit a + (a >> 7): 255 becomes 256, 128 becomes 129, and 127 stays as it
    // is.
    EXPECT_EQ(Weight(255), 256u);
    EXPECT_EQ(Weight(128), 129u);
    EXPECT_EQ(Weight(127), 127u);
    // The alphas multiply too: 128 * 128 / 255 rounds down to 64, which is 0x40. The white
    // modulation leaves the colour channels alone.
    EXPECT_EQ(Modulate(0x80FF4020u, 0x80FFFFFFu), 0x40FF4020u);
}

// Ties one rule function to the three values that select it, both in RuleFor and in the reference
// model. The sub values in use are 0, 2, 4 and 6, for normal, add, subtract and multiply.
struct RuleCase {
    const char* name;
    PixelRule rule;
    int sub;
    bool srcAlpha;
    bool alphaTarget;
};

TEST(PixelRules, EverySixteenRuleAgreesWithTheModelOnRandomPixels) {
    const RuleCase cases[] = {
        {"NormalToOpaque", NormalToOpaque, 0, false, false},
        {"NormalAlphaToOpaque", NormalAlphaToOpaque, 0, true, false},
        {"AddToOpaque", AddToOpaque, 2, false, false},
        {"AddAlphaToOpaque", AddAlphaToOpaque, 2, true, false},
        {"SubToOpaque", SubToOpaque, 4, false, false},
        {"SubAlphaToOpaque", SubAlphaToOpaque, 4, true, false},
        {"MulToOpaque", MulToOpaque, 6, false, false},
        {"MulAlphaToOpaque", MulAlphaToOpaque, 6, true, false},
        {"NormalToArgb", NormalToArgb, 0, false, true},
        {"NormalAlphaToArgb", NormalAlphaToArgb, 0, true, true},
        {"AddToArgb", AddToArgb, 2, false, true},
        {"AddAlphaToArgb", AddAlphaToArgb, 2, true, true},
        {"SubToArgb", SubToArgb, 4, false, true},
        {"SubAlphaToArgb", SubAlphaToArgb, 4, true, true},
        {"MulToArgb", MulToArgb, 6, false, true},
        {"MulAlphaToArgb", MulAlphaToArgb, 6, true, true},
    };
    PixelSource src(7);
    for (const RuleCase& rc : cases) {
        // Compares function pointers, so a selection that returned a different rule fails even
        // before its pixels are compared.
        EXPECT_EQ(RuleFor(static_cast<uint32_t>(rc.sub), rc.srcAlpha, rc.alphaTarget), rc.rule) << rc.name;
        for (int n = 0; n < 200000; ++n) {
            // Separate declarators are evaluated from left to right. Drawing the values inside the
            // call's argument list would leave their order unspecified, and a failing case might
            // not repeat with another compiler.
            const uint32_t d = src.Pixel(), s = src.Pixel(), c = src.Byte();
            ASSERT_EQ(rc.rule(d, s, c), ref::Rule(rc.sub, rc.srcAlpha, rc.alphaTarget, d, s, c))
                << rc.name << " d=" << Hex(d) << " s=" << Hex(s) << " c=" << c;
        }
    }
}

TEST(PixelRules, AdditiveRulesOnAlphaTargets) {
    // A transparent target pixel becomes transparent black rather than being added to...
    EXPECT_EQ(AddToArgb(0x00123456u, 0xFF010101u, 255), 0u);
    EXPECT_EQ(AddAlphaToArgb(0x00123456u, 0xFF010101u, 255), 0u);
    // ...but a black source never changes the target, whatever its alpha.
    EXPECT_EQ(AddToArgb(0x00123456u, 0xFF000000u, 255), 0x00123456u);
    EXPECT_EQ(AddAlphaToArgb(0x00123456u, 0x80000000u, 255), 0x00123456u);
    // Subtracting a black source of alpha 0 likewise keeps the colour of a transparent target.
    EXPECT_EQ(SubToArgb(0x00123456u, 0x00000000u, 255), 0x00123456u);
}

// ---- Fills ---------------------------------------------------------------------------------------------

using FillFn = void (*)(uint32_t*, int32_t, int32_t, int32_t, uint32_t);

TEST(PixelFills, BothFormsAgreeWithTheModel) {
    const std::pair<FillFn, ref::FillKind> fills[] = {{FillRect, ref::kFill},
                                                      {AlphaFillRect, ref::kAlphaFill},
                                                      {AddFillRect, ref::kAddFill},
                                                      {SubFillRect, ref::kSubFill}};
    PixelSource src(11);
    for (bool simd : {false, true}) {
        // The fills take no form argument, so this object has to stay alive for the whole pass.
        ScopedPixelForm form(simd);
        for (auto [fn, kind] : fills) {
            for (int n = 0; n < 300; ++n) {
                // The small widths include odd ones, which leave pixels over when a loop works on
                // several at once. The pitch can exceed the width, leaving padding at the end of
                // each row.
                const int w = src.Range(1, 13), h = src.Range(1, 4), pitchPixels = w + src.Range(0, 3);
                std::vector<uint32_t> pixels(static_cast<size_t>(pitchPixels) * h);
                for (auto& p : pixels) p = src.Pixel();
                const uint32_t colour = src.Pixel();
                std::vector<uint32_t> want = pixels;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        uint32_t& d = want[static_cast<size_t>(y) * pitchPixels + x];
                        // The model is told the form because an alpha fill gives different results
                        // in the two.
                        d = ref::FillPixel(kind, simd, d, colour);
                    }
                // The pitch is passed in bytes, hence the factor 4. Comparing the whole buffer
                // afterwards also catches writes into the padding.
                fn(pixels.data(), w, h, pitchPixels * 4, colour);
                ASSERT_EQ(pixels, want) << FormName(simd) << " kind " << kind << " colour " << Hex(colour);
            }
        }
    }
}

TEST(PixelFills, AlphaFillOnATransparentPixelDiffersBetweenTheForms) {
    for (bool simd : {false, true}) {
        ScopedPixelForm form(simd);
        uint32_t pixel = 0x00000000u;
        // One variable serves as a 1 x 1 surface with a pitch of 4 bytes. In the SIMD form red
        // moves from 0 towards 255 by 128/255, which gives 0x80.
        AlphaFillRect(&pixel, 1, 1, 4, 0x80FF0000u);
        // Plain: the colour with its own alpha. SIMD: alpha stays 0, only the colour moves.
        EXPECT_EQ(pixel, simd ? 0x00800000u : 0x80FF0000u) << FormName(simd);
    }
}

TEST(PixelFills, CopyRowsStepsByBothPitches) {
    std::vector<uint32_t> source = {1, 2, 3, 9, 4, 5, 6, 9};
    std::vector<uint32_t> target(10, 0);
    // The target pitch comes before the source pitch. The second row is read from index 4 and
    // written at index 5; the 9s are source padding and must not be copied, and the target's own
    // padding must stay 0.
    CopyRows(target.data(), source.data(), 3, 2, 5 * 4, 4 * 4);
    EXPECT_EQ(target, (std::vector<uint32_t>{1, 2, 3, 0, 0, 4, 5, 6, 0, 0}));
}

// ---- Form selection ----------------------------------------------------------------------------------

TEST(PixelForm, DetectionFollowsTheProcessorAndTheEnvironment) {
    // DetectMmx stores its answer in the process-wide flag as well as returning it, so the old
    // value is kept for the end of the test.
    const int saved = MmxFlag();
    EXPECT_EQ(DetectMmx(0), 0);
    EXPECT_EQ(MmxFlag(), 0);
    const char* old = std::getenv("TESSALY_PIXEL_FORM");
    // The text is copied because setenv and unsetenv may invalidate the pointer that getenv
    // returned.
    const std::string kept = old ? old : "";
    // A value inherited from the caller's environment could force the plain form and spoil the
    // next check.
    unsetenv("TESSALY_PIXEL_FORM");
    EXPECT_EQ(DetectMmx(1), 1);  // every x86-64 processor has MMX
    setenv("TESSALY_PIXEL_FORM", "plain", 1);
    EXPECT_EQ(DetectMmx(1), 0);
    if (old) {
        setenv("TESSALY_PIXEL_FORM", kept.c_str(), 1);
    } else {
        unsetenv("TESSALY_PIXEL_FORM");
    }
    // The checks above are EXPECTs, which do not leave the test on failure, so this restoring step
    // is still reached.
    SetMmxFlag(saved);
}

}  // namespace
