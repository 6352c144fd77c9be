/*
 * Builds a whole GCA or GCE archive in memory. The entry data is packed and, for GCA, optionally
 * enciphered into one buffer; then the directory is serialised, optionally packed, checksummed and
 * enciphered, and Assemble joins the two. A list of StoredEntry links the stages: it is filled
 * while the data is produced and read when the records are written, so the data has to come first.
 * CRCs cover the plain entry bytes and are taken before any cipher runs. Versions 0 and 1 have
 * 32-bit size fields guarded by Narrow32, while version 3 uses a 64-bit record layout.
 */
#include "tools/gca/archive_writer.h"

#include <stdexcept>

#include "foundation/archive/orb_crc32.h"
#include "foundation/archive/orb_stream.h"
#include "foundation/core/byte_order.h"

namespace archive_writer {

namespace {

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

uint32_t Narrow32(uint64_t value, const char* what) {
    // A bare cast would wrap 0x100000000 to 0 and write a wrong size silently; the exception
    // carries `what` as its message.
    if (value > 0xFFFFFFFFu) throw std::invalid_argument(what);
    return static_cast<uint32_t>(value);
}

// A one-byte prefix when the reader can tell it from a two-byte one, else two bytes.
void PutName(std::vector<uint8_t>& out, const std::string& name, bool alwaysLong) {
    if (name.size() >= 0x2000) throw std::invalid_argument("entry name of 8192 bytes or more: " + name);
    // The size is below 0x2000, so the high byte of a two-byte prefix is at most 0x1F and comes
    // second. A second byte of 0x20 or more must then be the first character of a name, which
    // marks the one-byte form: "abc" becomes 03 61 62 63. An empty name has no such character and
    // takes two zero bytes.
    const bool shortForm =
        !alwaysLong && !name.empty() && name.size() < 256 && static_cast<uint8_t>(name[0]) >= 0x20;
    if (shortForm) {
        out.push_back(static_cast<uint8_t>(name.size()));
    } else {
        AppendLe16(out, static_cast<uint16_t>(name.size()));
    }
    out.insert(out.end(), name.begin(), name.end());
}

// Points into the caller's entry vector, so it is valid only while that vector stays alive and
// unchanged. storedSize is the length after packing for separate entries, but the plain length in
// the solid layout.
struct StoredEntry {
    const Entry* entry;
    uint32_t crc = 0;
    uint64_t storedSize = 0;
};

// Records of GCA0/GCA1/GCE0/GCE1: flags, CRC, unused, stored size, data size, kept value, time.
std::vector<uint8_t> StoredRecords(const std::vector<StoredEntry>& entries, uint32_t flags, bool alwaysLong) {
    std::vector<uint8_t> out;
    for (const StoredEntry& e : entries) {
        AppendLe32(out, flags);
        AppendLe32(out, e.crc);
        AppendLe32(out, 0);
        AppendLe32(out, Narrow32(e.storedSize, "stored size of 4 GiB or more"));
        AppendLe32(out, Narrow32(e.entry->data.size(), "entry of 4 GiB or more"));
        AppendLe32(out, e.entry->extra);
        AppendLe64(out, e.entry->time);
    }
    // Names follow as one run after all the 32-byte records, in the same order, so the nth name
    // belongs to the nth record.
    for (const StoredEntry& e : entries) PutName(out, e.entry->name, alwaysLong);
    return out;
}

// Records of GCA3/GCE3, in the readers' in-memory layout, with two-byte name prefixes.
std::vector<uint8_t> MemoryRecords(const std::vector<StoredEntry>& entries) {
    std::vector<uint8_t> out;
    for (const StoredEntry& e : entries) {
        AppendLe32(out, e.crc);
        AppendLe32(out, e.entry->extra);
        AppendLe64(out, e.entry->time);
        // The data size precedes the stored size here, the reverse of StoredRecords, and both have
        // 64 bits, so no narrowing check is needed.
        AppendLe64(out, e.entry->data.size());
        AppendLe64(out, e.storedSize);
    }
    for (const StoredEntry& e : entries) PutName(out, e.entry->name, true);
    return out;
}

std::vector<uint8_t> GcaStream(const std::vector<uint8_t>& data, const Packing& packing) {
    // Unpacked data is still framed in GCF0 blocks, so the result is a block stream either way.
    return EncodeGcfStream(data, packing.packed ? packing.kind : GcfKind::Gcf0, packing.model,
                           packing.blockSize);
}

// Places data and directory: with the X record the data follows it and the directory comes last;
// without it the directory comes first.
std::vector<uint8_t> Assemble(uint32_t extendedMagic, bool extended, const std::vector<uint8_t>& directory,
                              const std::vector<uint8_t>& data) {
    std::vector<uint8_t> file;
    if (extended) {
        AppendLe32(file, extendedMagic);
        AppendLe32(file, 0);
        // The X record takes 16 bytes (4 + 4 + 8), so this is the directory's offset in the file:
        // 100 bytes of data give 116.
        AppendLe64(file, 16 + data.size());
        Append(file, data);
        Append(file, directory);
    } else {
        Append(file, directory);
        Append(file, data);
    }
    return file;
}

}  // namespace

std::vector<uint8_t> WriteGca(const std::vector<Entry>& entries, const GcaOptions& options) {
    if (options.version != 0 && options.version != 1 && options.version != 3) {
        throw std::invalid_argument("GCA version must be 0, 1 or 3");
    }
    const bool v3 = options.version == 3;
    // The solid option counts only for version 3; version 1 is solid and version 0 separate
    // whatever it says.
    const bool solid = options.version == 1 || (v3 && options.solid);
    const std::string keyBase = options.password.empty() ? options.keys.defaultKey : options.password;
    const bool entryCrc = v3 || options.entryCrc;
    OrbCrc32 crc;
    OrbGcaCipher cipher(options.keys.defaultSeed);

    std::vector<StoredEntry> stored;
    std::vector<uint8_t> data;
    if (solid) {
        std::vector<uint8_t> all;
        for (const Entry& e : entries) {
            // The entries share one stream and have no packed size of their own, so the plain size
            // is recorded as the stored size.
            stored.push_back({&e, entryCrc ? crc.Compute(e.data.data(), e.data.size()) : 0, e.data.size()});
            all.insert(all.end(), e.data.begin(), e.data.end());
        }
        data = GcaStream(all, options.entries);
        if (options.encipherEntries) {
            // One stream holds all the entries, so no entry name goes into the key, unlike in the
            // separate layout below.
            cipher.SetKey(keyBase);
            cipher.Process(data.data(), data.size());
        }
    } else {
        for (const Entry& e : entries) {
            // Unpacked separate entries are written as bare bytes without GCF0 headers; only the
            // solid layout frames them regardless.
            std::vector<uint8_t> bytes = options.entries.packed ? GcaStream(e.data, options.entries) : e.data;
            if (options.encipherEntries) {
                // The name is part of the key text, so the key must be set again for each entry,
                // and changing a name changes the enciphered bytes.
                cipher.SetKey(keyBase + e.name);
                cipher.Process(bytes.data(), bytes.size());
            }
            stored.push_back({&e, entryCrc ? crc.Compute(e.data.data(), e.data.size()) : 0, bytes.size()});
            Append(data, bytes);
        }
    }

    std::vector<uint8_t> directory;
    if (v3) {
        const std::vector<uint8_t> plain = MemoryRecords(stored);
        std::vector<uint8_t> body;
        if (options.directory.packed) {
            // The plain size goes ahead of the stream. The version 3 prefix has 8 bytes, the one
            // for versions 0 and 1 only 4.
            AppendLe32(body, Narrow32(plain.size(), "directory of 4 GiB or more"));
            AppendLe32(body, 0);
            Append(body, GcaStream(plain, options.directory));
        } else {
            body = plain;
        }
        const uint32_t flags = (options.directory.packed ? 0x1u : 0) |
                               (options.encipherDirectory ? 0x2u : 0) | (options.entries.packed ? 0x10u : 0) |
                               (options.encipherEntries ? 0x20u : 0) | (solid ? 0x100u : 0);
        AppendLe32(directory, OrbMagic("GCA3"));
        AppendLe32(directory, flags);
        // Size of the whole directory: the header written here is 32 bytes, so an empty plain body
        // gives 32.
        AppendLe64(directory, 32 + body.size());
        AppendLe32(directory, 0);  // check word
        AppendLe32(directory, 0);  // CRC, computed with this field at 0
        AppendLe32(directory, static_cast<uint32_t>(entries.size()));
        AppendLe32(directory, 0);
        Append(directory, body);
        // Offset 20 is the CRC field (magic 4, flags 4, size 8, check word 4). It must still be 0
        // during the computation, and the cipher has to run afterwards because the CRC covers
        // plain bytes.
        StoreLe32(directory.data() + 20, crc.Compute(directory.data(), directory.size()));
        if (options.encipherDirectory) {
            cipher.SetKey(keyBase + options.keys.directorySuffix);
            // Magic, flags and size stay readable. The cipher starts at the check word, which was
            // written as 0 and so becomes 0 again under the right key.
            cipher.Process(directory.data() + 16, directory.size() - 16);
        }
        return Assemble(OrbMagic("GCAX"), options.extendedRecord, directory, data);
    }

    const uint32_t entryFlags =
        (options.entries.packed ? 1u : 0) | (options.entryCrc ? 2u : 0) | (options.encipherEntries ? 4u : 0);
    const std::vector<uint8_t> plain = StoredRecords(stored, entryFlags, options.longNames);
    std::vector<uint8_t> body;
    if (options.directory.packed) {
        AppendLe32(body, Narrow32(plain.size(), "directory of 4 GiB or more"));
        Append(body, GcaStream(plain, options.directory));
    } else {
        body = plain;
    }
    // These two words are added after packing, so they end the directory uncompressed even when
    // the records are a block stream.
    AppendLe32(body, 0);  // check word
    AppendLe32(body, 0);  // CRC
    const uint32_t directoryFlags = (options.directory.packed ? 1u : 0) | (options.directoryCrc ? 2u : 0) |
                                    (options.encipherDirectory ? 4u : 0);
    AppendLe32(directory, OrbMagic(options.version == 1 ? "GCA1" : "GCA0"));
    AppendLe32(directory, directoryFlags);
    AppendLe32(directory, static_cast<uint32_t>(entries.size()));
    // Counts the 16 header bytes and the 8 trailing ones: a plain directory without entries gives
    // 24.
    AppendLe32(directory, Narrow32(16 + body.size(), "directory of 4 GiB or more"));
    Append(directory, body);
    if (options.directoryCrc) {
        // The CRC is the last word and covers all that precedes it, not itself. With directoryCrc
        // off the field stays 0.
        const size_t crcAt = directory.size() - 4;
        StoreLe32(directory.data() + crcAt, crc.Compute(directory.data(), crcAt));
    }
    if (options.encipherDirectory) {
        cipher.SetKey(keyBase + options.keys.directorySuffix);
        cipher.Process(directory.data() + 16, directory.size() - 16);
    }
    return Assemble(OrbMagic("GCAX"), options.extendedRecord, directory, data);
}

std::vector<uint8_t> WriteGce(const std::vector<Entry>& entries, const GceOptions& options) {
    if (options.version != 0 && options.version != 1 && options.version != 3) {
        throw std::invalid_argument("GCE version must be 0, 1 or 3");
    }
    OrbCrc32 crc;
    std::vector<StoredEntry> stored;
    std::vector<uint8_t> data;
    const Packing& packing = options.entries;
    // Each entry gets its own stream in every version; version 1 and layout1 change the magic or a
    // flag, not how the data is arranged.
    for (const Entry& e : entries) {
        const std::vector<uint8_t> bytes =
            packing.packed ? EncodeGceStream(e.data, packing.lzp, packing.blockSize) : e.data;
        stored.push_back({&e, crc.Compute(e.data.data(), e.data.size()), bytes.size()});
        Append(data, bytes);
    }
    auto directoryStream = [&](const std::vector<uint8_t>& plain) {
        return EncodeGceStream(plain, options.directory.lzp, options.directory.blockSize);
    };

    std::vector<uint8_t> directory;
    if (options.version == 3) {
        const std::vector<uint8_t> plain = MemoryRecords(stored);
        std::vector<uint8_t> body;
        if (options.directory.packed) {
            AppendLe32(body, Narrow32(plain.size(), "directory of 4 GiB or more"));
            AppendLe32(body, 0);
            Append(body, directoryStream(plain));
        } else {
            body = plain;
        }
        const uint32_t flags = (options.directory.packed ? 0x1u : 0) | (packing.packed ? 0x10u : 0) |
                               (options.layout1 ? 0x100u : 0);
        AppendLe32(directory, OrbMagic("GCE3"));
        AppendLe32(directory, flags);
        AppendLe64(directory, 32 + body.size());
        AppendLe32(directory, 0);
        AppendLe32(directory, 0);  // CRC, computed with this field at 0
        AppendLe32(directory, static_cast<uint32_t>(entries.size()));
        AppendLe32(directory, 0);
        Append(directory, body);
        // As in GCA3, the sum runs over the whole directory while its own field at offset 20 is
        // still 0.
        StoreLe32(directory.data() + 20, crc.Compute(directory.data(), directory.size()));
        return Assemble(OrbMagic("GCEX"), options.extendedRecord, directory, data);
    }

    const std::vector<uint8_t> plain = StoredRecords(stored, packing.packed ? 1u : 0, options.longNames);
    std::vector<uint8_t> body;
    if (options.directory.packed) {
        AppendLe32(body, Narrow32(plain.size(), "directory of 4 GiB or more"));
        Append(body, directoryStream(plain));
    } else {
        body = plain;
    }
    // GCE has no cipher here and no check word, so the trailer is 4 bytes and an empty plain
    // directory takes 20.
    AppendLe32(body, 0);  // CRC
    AppendLe32(directory, OrbMagic(options.version == 1 ? "GCE1" : "GCE0"));
    AppendLe32(directory, (options.directory.packed ? 1u : 0) | (options.directoryCrc ? 2u : 0));
    AppendLe32(directory, static_cast<uint32_t>(entries.size()));
    AppendLe32(directory, Narrow32(16 + body.size(), "directory of 4 GiB or more"));
    Append(directory, body);
    if (options.directoryCrc) {
        const size_t crcAt = directory.size() - 4;
        StoreLe32(directory.data() + crcAt, crc.Compute(directory.data(), crcAt));
    }
    return Assemble(OrbMagic("GCEX"), options.extendedRecord, directory, data);
}

}  // namespace archive_writer
