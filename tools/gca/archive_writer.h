#pragma once
// Writer of GCA and GCE archives, the mirror of the archive library's readers: every container
// version with and without the leading X record, separate and solid data, packed and plain
// directories, the GCA cipher and CRC-32 values. Archives are built in memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/archive/orb_cipher.h"
#include "foundation/archive/orb_gca_decoder.h"
#include "tools/gca/gca_encoder.h"

namespace archive_writer {

struct Entry {
    std::string name;  // narrow text in the ANSI code page, '\' between folders
    std::vector<uint8_t> data;
    uint64_t time = 0;  // FILETIME
    uint32_t extra = 0;
};

// How data is packed: not at all, or as a block stream of one kind.
struct Packing {
    bool packed = false;
    GcfKind kind = GcfKind::Gcf1;  // GCA blocks
    OrbGcfModel model;             // for GCF2
    bool lzp = true;               // GCE blocks: GCE1 (LZP) or GCE0 (stored)
    size_t blockSize = 1u << 20;
};

struct GcaOptions {
    int version = 0;              // 0 (separate), 1 (solid) or 3
    bool solid = false;           // GCA3 only: solid layout
    bool extendedRecord = false;  // leading GCAX record, data right after it
    Packing entries;  // for the solid layout a block stream is always written (GCF0 when not packed)
    Packing directory;
    bool encipherEntries = false;
    bool encipherDirectory = false;
    bool directoryCrc = true;  // GCA0/GCA1 (GCA3 always has one)
    bool entryCrc = true;      // GCA0/GCA1 (GCA3 always has them)
    bool longNames = false;    // two-byte name prefixes everywhere (GCA3 always)
    std::string password;      // empty: the default key text stands in
    OrbGcaKeySettings keys;
};

struct GceOptions {
    int version = 0;       // 0, 1 (layout 1: no reader can extract it) or 3
    bool layout1 = false;  // GCE3 only
    bool extendedRecord = false;
    Packing entries;
    Packing directory;
    bool directoryCrc = true;  // GCE0/GCE1 (GCE3 always has one)
    bool longNames = false;
};

// Throws std::invalid_argument for entries the format cannot hold (a name of 8,192 bytes or more,
// data of 4 GiB or more in a 32-bit container).
std::vector<uint8_t> WriteGca(const std::vector<Entry>& entries, const GcaOptions& options);
std::vector<uint8_t> WriteGce(const std::vector<Entry>& entries, const GceOptions& options);

}  // namespace archive_writer
