#pragma once
// Texture sets and chip sprites.
//
// A TTextureSet is a named cache of pictures that owns them: it loads pictures by image specifier
// relative to a base folder, keeps each under its name and transparency, hands the same picture out
// again, and can queue load requests and work them off a few at a time within a time budget per
// call. A TChipSprite is a picture sprite with operations that load its picture through a texture
// set and place it in one call (the chips of SPD characters, the mouse cursor).

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/core/utilities.h"
#include "graphics/display/surface_sprite.h"
#include "graphics/sprites/specifier.h"

// Chip placement records; a table of them ends with a record whose name is null.
struct TChipPlace {
    const char16_t* name;
    int32_t x, y;
};
struct TChipPlaceSrc {
    const char16_t* name;
    int32_t x, y, srcX, srcY, srcW, srcH;
};
struct TChipPlaceDepth {
    int32_t depth;
    const char16_t* name;
    int32_t x, y;
};
struct TChipPlaceDepthSrc {
    int32_t depth;
    const char16_t* name;
    int32_t x, y, srcX, srcY, srcW, srcH;
};

class TTextureSet : public TImageSpec {
  public:
    TTextureSet() = default;
    ~TTextureSet() override;

    // Answers Load: the picture from the set's cache.
    TBitmap32* LoadPicture(std::u16string_view name, const TTransparency& transparency) override;

    virtual void SetBaseFolder(std::u16string_view folder);
    const std::u16string& GetBaseFolder() const { return baseFolder_; }
    // The first entry with this exact name (case-sensitive) and equal transparency, or null.
    virtual TBitmap32* Find(std::u16string_view name, const TTransparency& transparency);
    virtual TBitmap32* FindSpec(std::u16string_view spec);
    // Appends an entry with the default transparency; the set owns the picture from then on.
    virtual bool AddPicture(std::u16string_view name, std::unique_ptr<TBitmap32> picture);
    // LoadSpec for every name, all tried; true when every one gave a picture.
    virtual bool LoadAll(const std::vector<std::u16string>& names);
    // The cached picture, else one loaded from base folder + "\" + name and cached under `name`.
    virtual TBitmap32* Load(std::u16string_view name, const TTransparency& transparency);
    virtual TBitmap32* LoadSpec(std::u16string_view spec);
    virtual void Clear();
    virtual void RemovePicture(const TBitmap32* picture);
    virtual void Remove(std::u16string_view name, const TTransparency& transparency);
    virtual void RemoveSpec(std::u16string_view spec);
    // Every entry of that name, whatever its transparency, moves to the other set.
    virtual void MoveTo(std::u16string_view name, TTextureSet& other);

    // Load requests, worked off by ProcessRequests. Each queuing operation puts a folder request
    // carrying the current base folder before its loads.
    virtual bool RequestFolder(int32_t flag);
    virtual bool Request(std::u16string_view spec);
    virtual bool RequestSrcTable(const TChipPlaceSrc* records);
    virtual bool RequestTable(const TChipPlace* records);
    // Queues the folder and the texture specifiers of an SPD file; false when the file cannot be
    // opened, lacks the byte-order mark or is no "WSD" file.
    virtual bool RequestSpdTextures(std::u16string_view path);
    // Works off at least one request and goes on while less than `budget` milliseconds have passed;
    // true when the queue is (or was) empty.
    virtual bool ProcessRequests(int32_t budget);
    virtual bool IsIdle() const { return requests_.empty(); }

    size_t GetPictureCount() const { return pictures_.size(); }

  private:
    struct Entry {
        std::u16string name;
        TTransparency transparency;
        std::unique_ptr<TBitmap32> picture;
    };
    struct RequestItem {
        int32_t kind;  // 0 set the current folder, 1 load a specifier
        std::u16string text;
    };

    std::u16string baseFolder_;
    std::vector<Entry> pictures_;
    std::u16string currentFolder_;
    std::deque<RequestItem> requests_;
};

class TChipSprite : public SprObj {
  public:
    TChipSprite() = default;
    TChipSprite(const TChipSprite&) = default;
    TChipSprite& operator=(const TChipSprite&) = default;
    ~TChipSprite() override = default;

    std::unique_ptr<TGraphicObject> Clone() const override { return std::make_unique<TChipSprite>(*this); }

    bool LoadPlaceDepthSrcRec(const TChipPlaceDepthSrc& record, TTextureSet& set);
    bool LoadPlaceDepthRec(const TChipPlaceDepth& record, TTextureSet& set);
    bool LoadTransPlaceDepthSrc(std::u16string_view name, const TTransparency& transparency, int32_t depth,
                                int32_t x, int32_t y, int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH,
                                TTextureSet& set);
    bool LoadTransPlaceDepth(std::u16string_view name, const TTransparency& transparency, int32_t depth,
                             int32_t x, int32_t y, TTextureSet& set);
    bool LoadPlaceDepthSrc(std::u16string_view spec, int32_t depth, int32_t x, int32_t y, int32_t srcX,
                           int32_t srcY, int32_t srcW, int32_t srcH, TTextureSet& set);
    bool LoadPlaceDepth(std::u16string_view spec, int32_t depth, int32_t x, int32_t y, TTextureSet& set);
    // Places first, then sets the source rectangle (alignment codes see the previous size).
    bool PlaceDepthSrc(int32_t depth, int32_t x, int32_t y, int32_t srcX, int32_t srcY, int32_t srcW,
                       int32_t srcH);
    bool PlaceDepth(int32_t depth, int32_t x, int32_t y);
    bool LoadPlaceSrcRec(const TChipPlaceSrc& record, TTextureSet& set);
    bool LoadPlaceRec(const TChipPlace& record, TTextureSet& set);
    bool LoadTransPlaceSrc(std::u16string_view name, const TTransparency& transparency, int32_t x, int32_t y,
                           int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH, TTextureSet& set);
    bool LoadTransPlace(std::u16string_view name, const TTransparency& transparency, int32_t x, int32_t y,
                        TTextureSet& set);
    bool LoadPlaceSrc(std::u16string_view spec, int32_t x, int32_t y, int32_t srcX, int32_t srcY,
                      int32_t srcW, int32_t srcH, TTextureSet& set);
    bool LoadPlace(std::u16string_view spec, int32_t x, int32_t y, TTextureSet& set);
    // Sets the source rectangle first (when not empty), then places.
    bool PlaceSrc(int32_t x, int32_t y, int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH);
    bool Place(int32_t x, int32_t y);

    // The record's name is a format filled with `args` (the formatter never reads past them); the other
    // fields are taken as they stand. Only these forms format: the plain record forms use the name as
    // it stands. A null name loads nothing.
    template <typename... Args>
    bool LoadPlaceDepthSrcFmt(TTextureSet& set, const TChipPlaceDepthSrc& record, const Args&... args) {
        if (record.name == nullptr) return false;
        const std::u16string name = FormatWide(record.name, args...);
        return LoadPlaceDepthSrc(name, record.depth, record.x, record.y, record.srcX, record.srcY,
                                 record.srcW, record.srcH, set);
    }
    template <typename... Args>
    bool LoadPlaceDepthFmt(TTextureSet& set, const TChipPlaceDepth& record, const Args&... args) {
        if (record.name == nullptr) return false;
        const std::u16string name = FormatWide(record.name, args...);
        return LoadPlaceDepth(name, record.depth, record.x, record.y, set);
    }
    template <typename... Args>
    bool LoadPlaceSrcFmt(TTextureSet& set, const TChipPlaceSrc& record, const Args&... args) {
        if (record.name == nullptr) return false;
        const std::u16string name = FormatWide(record.name, args...);
        return LoadPlaceSrc(name, record.x, record.y, record.srcX, record.srcY, record.srcW, record.srcH,
                            set);
    }
    template <typename... Args>
    bool LoadPlaceFmt(TTextureSet& set, const TChipPlace& record, const Args&... args) {
        if (record.name == nullptr) return false;
        const std::u16string name = FormatWide(record.name, args...);
        return LoadPlace(name, record.x, record.y, set);
    }
};
