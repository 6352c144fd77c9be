#pragma once
// Reader of GCE archives: the GCA directory structure without a cipher, with stored and LZP blocks
// ("GCE0"/"GCE1"), container versions GCE0, GCE1 and GCE3 with or without a leading GCEX record.
// Only data layout 0 has a decoder; entries of a layout-1 archive fail to extract.
//
// The reader keeps no large buffers; each extraction allocates its own. A damaged archive never
// escapes as an exception: every open and extraction catches OrbException and fails.

#include <memory>
#include <string>

#include "foundation/archive/orb_archive.h"

class OrbGceArchiveImpl;

class OrbGceArchive : public OrbArchive {
  public:
    OrbGceArchive();
    ~OrbGceArchive() override;

    bool AllocateBuffers() override { return true; }
    void Release() override { Close(); }
    void SetPath(const std::string& path) override;
    bool Open() override;
    void Close() override;
    bool ExtractToMemory(int32_t index, void* buffer) override;

  private:
    friend class OrbGceArchiveImpl;
    std::unique_ptr<OrbGceArchiveImpl> impl_;
};
