/*
 * Maps each transition code to a function that builds the matching object, and hands the table out
 * as a read-only view. A caller picks an entry by its code and calls its pointer, which gives a
 * new default-constructed object that the caller owns.
 */
#include "graphics/transitions/screen_transitions.h"

#include <array>

#include "graphics/transitions/blend_transition.h"
#include "graphics/transitions/mask_transition.h"
#include "graphics/transitions/scroll_transition.h"
#include "graphics/transitions/slice_transition.h"
#include "graphics/transitions/sprite_tasks.h"
#include "graphics/transitions/switch_transition.h"

namespace {

// Each instantiation is a plain function with the signature of TTransitionMaker::make, so classes
// of different types fit one constexpr table; T needs a public default constructor and must
// convert to Dwarf.
template <class T>
std::unique_ptr<Dwarf> Make() {
    return std::make_unique<T>();
}

// In code order: the sprite tasks first, then the style transitions by their style number.
constexpr std::array<TTransitionMaker, 21> kMakers{{
    {0x4000, &Make<GrZomeDwarf>},       {0x4002, &Make<BlendDwarf>},    {0x4003, &Make<BgsSplitDwarf>},
    {0xC000, &Make<GrDwarfEffectC000>}, {0xC001, &Make<GdeBlendC001>},  {0xC002, &Make<GdeBlendC002>},
    {0xC003, &Make<GdeBlendC003>},      {0xC004, &Make<GdeMaskUp>},     {0xC005, &Make<GdeMaskDown>},
    {0xC006, &Make<GdeMaskMirror>},     {0xC007, &Make<GdeMaskBands>},  {0xC008, &Make<GdeMaskBandsReverse>},
    {0xC009, &Make<GdeSliceC009>},      {0xC00A, &Make<GdeSliceC00A>},  {0xC00B, &Make<GdeSliceC00B>},
    {0xC00C, &Make<GdeSliceC00C>},      {0xC00D, &Make<GdeAMask>},      {0xC00E, &Make<GdeScrollC00E>},
    {0xC00F, &Make<GdeScrollC00F>},     {0xC010, &Make<GdeScrollC010>}, {0xC011, &Make<GdeScrollC011>},
}};

}  // namespace

// The span refers to static storage, so it stays valid after the call.
std::span<const TTransitionMaker> ScreenTransitionMakers() {
    return kMakers;
}
