#pragma once
// The built-in archive filters: TGcaFilter and TGceFilter answer the archive calls for GCA and GCE
// archives through the archive library's readers. Each keeps a few archives open at once (one reader
// per archive, most recently used first); an open archive keeps its listing once built and hands out
// copies. Only whole stored names match an entry, and archives are only read from files: archives
// inside archives need an external filter that reads from memory.

#include <memory>
#include <string>
#include <vector>

#include "foundation/pictures/plugin_filter.h"

class OrbArchive;

// One open or recently opened archive.
class TArchiveHolder {
  public:
    explicit TArchiveHolder(std::unique_ptr<OrbArchive> reader);
    ~TArchiveHolder();
    TArchiveHolder(const TArchiveHolder&) = delete;
    TArchiveHolder& operator=(const TArchiveHolder&) = delete;

    // Frees the cached listing and closes the reader.
    void Close();

    bool open = false;
    bool buffersReady = false;
    MemBlock listing;
    std::string path;  // narrow, in the ANSI code page
    std::unique_ptr<OrbArchive> reader;
};

// What GCA and GCE filters share.
class TOrbArchiveFilter : public TArchiveFilter {
  public:
    // What the tests look at: the holders from the most recently used on.
    struct HolderState {
        std::u16string path;
        bool open;
    };

    ~TOrbArchiveFilter() override;

    int32_t GetPluginInfo(int32_t info, char16_t* buffer, int32_t length) override;
    // The magic ("GCAX" or "GCEX") in the first four bytes.
    int32_t IsSupported(const char16_t* name, const PluginData& data) override;

    // 6 when the archive cannot be opened, 4 when memory runs out.
    int32_t ListArchive(const char16_t* archive, int64_t offset, MemBlock& listing) override;
    // The entry whose whole stored name is the name ('/' taken as '\'; flag 0x80: ignoring case);
    // 6 when there is none or the archive cannot be opened.
    int32_t FindEntry(const char16_t* archive, int64_t offset, const char16_t* name, uint32_t flag,
                      ArchiveFileInfo& record) override;
    // The entry with the index `position`: 2 when it cannot be extracted (or does not exist), 4 when
    // memory runs out, 6 when there is no open archive.
    int32_t ExtractToMemory(const char16_t* archive, int64_t position, MemBlock& block,
                            TessalyProgressCallback progress, intptr_t user) override;
    int32_t ExtractToStream(const char16_t* archive, int64_t position, TStream& stream,
                            TessalyProgressCallback progress, intptr_t user) override;

    int32_t MaximumOpen() const { return maximumOpen_; }
    std::vector<HolderState> Holders() const;

  protected:
    struct Identity {
        const char16_t* fileName;
        const char* method;           // also the magic
        const char16_t* const* info;  // four texts
    };
    TOrbArchiveFilter(const Identity& identity, int32_t maximumOpen);

    virtual std::unique_ptr<OrbArchive> CreateReader() = 0;
    // Settings applied to a reader right before it opens an archive (the password of GCA).
    virtual void PrepareReader(OrbArchive& reader) = 0;

  private:
    // Makes the archive the front holder, opening it when needed; answers whether it is open.
    bool OpenArchive(const char16_t* archive);
    // The front holder when it is open (after opening the named archive, when a name is given).
    TArchiveHolder* Current(const char16_t* archive);
    bool BuildListing(TArchiveHolder& holder);
    ArchiveFileInfo MakeRecord(OrbArchive& reader, int32_t index) const;
    // Checks the index and extracts the entry into a buffer of its size.
    int32_t Extract(TArchiveHolder& holder, int64_t position, uint8_t* buffer) const;

    Identity identity_;
    int32_t maximumOpen_;
    std::vector<std::unique_ptr<TArchiveHolder>> holders_;  // most recently used first
};

class TGcaFilter : public TOrbArchiveFilter {
  public:
    explicit TGcaFilter(int32_t maximumOpen);
    // The password for every archive opened from now on (empty: none given).
    void SetPassword(std::u16string password) { password_ = std::move(password); }
    const std::u16string& GetPassword() const { return password_; }

  protected:
    std::unique_ptr<OrbArchive> CreateReader() override;
    void PrepareReader(OrbArchive& reader) override;

  private:
    std::u16string password_;
};

class TGceFilter : public TOrbArchiveFilter {
  public:
    explicit TGceFilter(int32_t maximumOpen);

  protected:
    std::unique_ptr<OrbArchive> CreateReader() override;
    void PrepareReader(OrbArchive&) override {}
};
