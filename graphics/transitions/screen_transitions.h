#pragma once
// The makers of every screen transition and sprite task by JobCode: the 18 style transitions
// (0xC000-0xC011), the move-and-zoom (0x4000), the opacity fade (0x4002) and the background split
// (0x4003). The engine registers them with its Dwarf list's factory at start.

#include <cstdint>
#include <memory>
#include <span>

class Dwarf;

struct TTransitionMaker {
    int32_t code;
    std::unique_ptr<Dwarf> (*make)();
};

// Every maker, in code order.
std::span<const TTransitionMaker> ScreenTransitionMakers();
