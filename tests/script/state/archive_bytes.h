#pragma once
// The bytes an object's serialize operation stores, and a load of given bytes through it.

#include <string>
#include <string_view>

#include "foundation/core/state_archive.h"
#include "foundation/core/stream.h"

template <typename Serialize>
std::string StoredBytes(Serialize serialize) {
    TMemoryStream stream;
    {
        TStateArchive archive(&stream, true, false);
        serialize(archive);
    }
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.Size());
}

template <typename Serialize>
void LoadBytes(std::string_view bytes, Serialize serialize) {
    TMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    TStateArchive archive(&stream, false, false);
    serialize(archive);
}
