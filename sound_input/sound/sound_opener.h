#pragma once
// How sound channels open their sounds by name: the process's sound opener (the resource manager,
// which resolves names into files and archive entries and opens them through its sound factory).
// Constructing an opener makes it the process's one; destroying it clears that.

#include <cstdint>
#include <memory>
#include <string_view>

class TStaticSound;

class TSoundOpener {
  public:
    TSoundOpener();
    virtual ~TSoundOpener();
    TSoundOpener(const TSoundOpener&) = delete;
    TSoundOpener& operator=(const TSoundOpener&) = delete;

    // An open sound owned by the caller, or null.
    virtual std::unique_ptr<TStaticSound> OpenSound(std::u16string_view name, int32_t voices) = 0;
};

// The process's sound opener, or null.
TSoundOpener* GetSoundOpener();
