#pragma once
// Reader of GCA archives: many named entries in one file, optionally packed (GCF blocks),
// enciphered with the GCA keystream and guarded by CRC-32 values. Container versions GCA0
// (separate layout), GCA1 (solid layout) and GCA3 (64-bit sizes), each with or without a leading
// GCAX record.
//
// The reader never lets a damaged archive escape as an exception: every open and extraction
// catches the library's OrbException and fails.

#include <memory>
#include <string>

#include "foundation/archive/orb_archive.h"
#include "foundation/archive/orb_cipher.h"

class OrbGcaArchiveImpl;

class OrbGcaArchive : public OrbArchive {
  public:
    OrbGcaArchive();
    ~OrbGcaArchive() override;

    bool AllocateBuffers() override;
    void Release() override;
    void SetPath(const std::string& path) override;
    bool Open() override;
    void Close() override;
    bool ExtractToMemory(int32_t index, void* buffer) override;

    void SetPasswordGiven(bool given);
    void SetPassword(const std::string& password);
    // The suffix word, default key text and generator seed the archives were enciphered with.
    void SetKeySettings(const OrbGcaKeySettings& settings);
    const OrbGcaKeySettings& KeySettings() const;

  private:
    friend class OrbGcaArchiveImpl;
    std::unique_ptr<OrbGcaArchiveImpl> impl_;
};
