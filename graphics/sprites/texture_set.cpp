/*
 * Caches loaded pictures under their name and transparency, fills that cache either at once or
 * from a queue worked off in slices of time, and sets up chip sprites from it. The base class's
 * LoadInto reaches the cache through LoadPicture, which goes to Load: the list is searched first
 * and the resource manager asked only on a miss. The set owns its pictures and hands out bare
 * pointers, which end with their entry. The request methods only append folder and picture items;
 * ProcessRequests has to be called repeatedly to replay them in order. Calls that take a specifier
 * overwrite the parsed name, options and transparency inherited from TImageSpec.
 */
#include "graphics/sprites/texture_set.h"

#include <algorithm>

#include "foundation/app/task_list.h"
#include "foundation/core/stream.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/data_names.h"
#include "graphics/sprites/spd_data.h"
#include "graphics/sprites/wsd_reader.h"
#include "platform/time/clock.h"

namespace {

// All three fields count, even a colour or index that the flags do not use, so two keys with equal
// flags but different colours are separate entries.
bool SameTransparency(const TTransparency& a, const TTransparency& b) {
    return a.TransFlag == b.TransFlag && a.TransColor == b.TransColor && a.TransIndex == b.TransIndex;
}

// The application's clock; without an application (tools, tests) the platform's tick counter.
uint32_t RequestClock() {
    if (TTimedTaskList* application = TTimedTaskList::GetApplication()) return application->CurrentTime();
    return platform::TimeGetTime();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TTextureSet: the cache

TTextureSet::~TTextureSet() {
    Clear();
    requests_.clear();
}

// ApplyTo calls this override, so sprites loaded through the set show cached pictures and the base
// class's own list of loaded pictures stays out of play.
TBitmap32* TTextureSet::LoadPicture(std::u16string_view name, const TTransparency& transparency) {
    return Load(name, transparency);
}

void TTextureSet::SetBaseFolder(std::u16string_view folder) {
    baseFolder_.assign(folder);
}

TBitmap32* TTextureSet::Find(std::u16string_view name, const TTransparency& transparency) {
    for (const Entry& entry : pictures_) {
        // The name is compared exactly, letter case included, and transparency is part of the key:
        // "a.bmp" and "a.bmp;t" give two entries with a picture each. Among duplicates the oldest
        // entry wins.
        if (SameTransparency(entry.transparency, transparency) && entry.name == name)
            return entry.picture.get();
    }
    return nullptr;
}

// Looks only in the cache and never loads; the specifier's cell or rectangle options play no part
// in the match.
TBitmap32* TTextureSet::FindSpec(std::u16string_view spec) {
    Parse(spec);
    return Find(name_, transparency_);
}

bool TTextureSet::AddPicture(std::u16string_view name, std::unique_ptr<TBitmap32> picture) {
    if (!picture) return false;
    // Filed under the default transparency, the one Parse yields for a specifier without "t"
    // options. Duplicates are not checked for: an older entry with the same key goes on hiding
    // this one from Find.
    pictures_.push_back(Entry{std::u16string(name), TTransparency{}, std::move(picture)});
    return true;
}

bool TTextureSet::LoadAll(const std::vector<std::u16string>& names) {
    bool all = true;
    for (const std::u16string& name : names) {
        // A failure does not end the loop; the names after it are still loaded, and the answer
        // only tells whether all succeeded.
        if (LoadSpec(name) == nullptr) all = false;
    }
    return all;
}

TBitmap32* TTextureSet::Load(std::u16string_view name, const TTransparency& transparency) {
    // A hit ignores the base folder: once "a.bmp" has been loaded from one folder, the same name
    // answers that picture after SetBaseFolder too, until the entry is removed.
    if (TBitmap32* cached = Find(name, transparency)) return cached;
    TResourceManager* manager = GetResourceManager();
    if (manager == nullptr) return nullptr;
    std::u16string path;
    // With the folder "data\chip", "a.bmp" becomes "data\chip\a.bmp"; an empty folder adds no
    // separator and leaves the name as it is.
    if (!baseFolder_.empty()) path = baseFolder_ + u"\\";
    path.append(name);
    std::unique_ptr<TBitmap32> picture = transparency.TransFlag != 0
                                             ? manager->LoadPictureWithMask(path, transparency, false)
                                             : manager->LoadPictureWithMask(path, false);
    // A failure is not remembered, so the next request for the name asks the resource manager
    // again.
    if (!picture) return nullptr;
    // Cached under the name as asked, so that a later lookup finds it whatever the folder is then.
    pictures_.push_back(Entry{std::u16string(name), transparency, std::move(picture)});
    return pictures_.back().picture.get();
}

TBitmap32* TTextureSet::LoadSpec(std::u16string_view spec) {
    Parse(spec);
    // Load takes views of the parsed fields, which a subclass's Load may reparse; it gets copies.
    const std::u16string name = name_;
    const TTransparency transparency = transparency_;
    return Load(name, transparency);
}

void TTextureSet::Clear() {
    // Deletes the pictures, so pointers obtained from Load or Find must not be used afterwards.
    // Queued requests stay and can fill the cache again.
    pictures_.clear();
}

void TTextureSet::RemovePicture(const TBitmap32* picture) {
    // Matches by address, not by key; a picture this set does not hold changes nothing.
    const auto it = std::find_if(pictures_.begin(), pictures_.end(),
                                 [picture](const Entry& entry) { return entry.picture.get() == picture; });
    if (it != pictures_.end()) pictures_.erase(it);
}

void TTextureSet::Remove(std::u16string_view name, const TTransparency& transparency) {
    const auto it = std::find_if(pictures_.begin(), pictures_.end(), [&](const Entry& entry) {
        return SameTransparency(entry.transparency, transparency) && entry.name == name;
    });
    // Only the first match goes. If AddPicture left a duplicate behind it, the next Find answers
    // that one.
    if (it != pictures_.end()) pictures_.erase(it);
}

void TTextureSet::RemoveSpec(std::u16string_view spec) {
    Parse(spec);
    const std::u16string name = name_;
    Remove(name, transparency_);
}

// Moves every entry of that name, whatever its transparency. The bitmaps themselves stay where
// they are in memory and only their ownership changes, so pointers to them remain good as long as
// the other set keeps them. They join the end of its list, behind any entry there with the same
// key.
void TTextureSet::MoveTo(std::u16string_view name, TTextureSet& other) {
    // Moving into itself would append to the very list being walked and invalidate the iterators.
    if (&other == this) return;
    const std::u16string wanted(name);  // the name may live in an entry that moves
    auto kept = pictures_.begin();
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it) {
        if (it->name == wanted) {
            other.pictures_.push_back(std::move(*it));
        } else {
            // Closes the gaps in place: for A, B, A, C with A wanted, B goes to slot 0 and C to
            // slot 1, and the erase below drops the two emptied slots. The test avoids moving an
            // entry onto itself.
            if (kept != it) *kept = std::move(*it);
            ++kept;
        }
    }
    pictures_.erase(kept, pictures_.end());
}

// ---------------------------------------------------------------------------------------------
// TTextureSet: the request queue

bool TTextureSet::RequestFolder(int32_t flag) {
    // Only the folder of the set itself can be queued; other values name nothing.
    if (flag != 0) return false;
    // The folder is copied now, so a later SetBaseFolder does not affect pictures already queued
    // behind this item.
    requests_.push_back(RequestItem{0, baseFolder_});
    return true;
}

bool TTextureSet::Request(std::u16string_view spec) {
    // The folder item goes in ahead of the picture, since ProcessRequests applies the last folder
    // it met to the pictures that follow. True means queued, not loaded.
    RequestFolder(0);
    requests_.push_back(RequestItem{1, std::u16string(spec)});
    return true;
}

bool TTextureSet::RequestSrcTable(const TChipPlaceSrc* records) {
    if (records == nullptr) return false;
    RequestFolder(0);
    // The table must end with a record whose name is null. One folder item serves all its names;
    // positions and rectangles are not queued.
    for (const TChipPlaceSrc* record = records; record->name != nullptr; ++record) {
        requests_.push_back(RequestItem{1, record->name});
    }
    return true;
}

bool TTextureSet::RequestTable(const TChipPlace* records) {
    if (records == nullptr) return false;
    RequestFolder(0);
    for (const TChipPlace* record = records; record->name != nullptr; ++record) {
        requests_.push_back(RequestItem{1, record->name});
    }
    return true;
}

bool TTextureSet::RequestSpdTextures(std::u16string_view path) {
    TFileManager* files = GetFileManager();
    if (files == nullptr) return false;
    const std::unique_ptr<TStream> stream = files->OpenStream(path);
    if (!stream) return false;
    // The file must start with the UTF-16 byte order mark; reading it also moves the stream past
    // it before the reader takes over.
    if (stream->ReadU16() != 0xFEFF) return false;

    // The textures are looked for beside the file: "data\spd\a.wsd" gives "data\spd", and a path
    // without a backslash gives an empty folder.
    const size_t slash = path.rfind(u'\\');
    const std::u16string folder(slash == std::u16string_view::npos ? std::u16string_view()
                                                                   : path.substr(0, slash));
    TWsdReader reader;
    reader.Open(*stream);
    reader.SetSection(u"FileInfo");
    if (reader.GetString(u"kind", u"") != u"WSD") return false;
    // The count as written ("File15" may stand on any line), held to the same memory ceiling as a
    // definition's.
    const int32_t count = static_cast<int32_t>(
        std::clamp<int64_t>(reader.GetInt(u"numTexture", 0), 0, static_cast<int64_t>(TSpdData::kMaxCount)));

    reader.SetSection(u"Texture");
    // Queues the file's own folder rather than the set's base folder, which stays unchanged.
    requests_.push_back(RequestItem{0, folder});
    // Numbering starts at 0: a count of 3 reads File0, File1 and File2.
    for (int32_t n = 0; n < count; ++n) {
        std::u16string spec = reader.GetString(FormatWide(u"File%d", n), u"");
        // A texture whose path, resolved against the file's folder, leaves the game's folders is not
        // queued.
        if (!IsContainedImageSpec(spec, folder)) continue;
        requests_.push_back(RequestItem{1, std::move(spec)});
    }
    return true;
}

bool TTextureSet::ProcessRequests(int32_t budget) {
    // True comes only from a call that finds the queue already empty; the call that handles the
    // last item still answers false.
    if (requests_.empty()) return true;
    const uint32_t start = RequestClock();
    while (!requests_.empty()) {
        RequestItem request = std::move(requests_.front());
        // Taken off before it is handled and the load's result is not looked at, so a picture that
        // fails is dropped rather than tried again.
        requests_.pop_front();
        if (request.kind == 0) {
            // Kept in a member because the time may run out between a folder and its pictures; the
            // next call goes on with the same folder.
            currentFolder_ = std::move(request.text);
        } else {
            // The load uses the folder that was in force when it was queued.
            std::u16string kept = std::move(baseFolder_);
            baseFolder_ = currentFolder_;
            LoadSpec(request.text);
            baseFolder_ = std::move(kept);
        }
        // The unsigned difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32. A
        // clock that stepped back, say from 100 to 90, gives -10 and ends the slice. The test
        // follows the work, so even a budget of 0 handles one item per call.
        const auto elapsed = static_cast<int32_t>(RequestClock() - start);
        if (elapsed < 0 || elapsed >= budget) break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// TChipSprite

namespace {

// The source rectangle of a placing operation: (srcX, srcY) and the size, or none when empty.
bool PlacingRect(int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH, TRect& rect) {
    // False leaves the caller's rectangle alone, so a zero or negative size keeps the source area
    // the sprite already has.
    if (srcW <= 0 || srcH <= 0) return false;
    // The far edges are added in 64 bits and held to the int32 range: 2147483600 + 100 gives
    // 2147483647 instead of wrapping negative.
    rect =
        TRect::FromEdges(srcX, srcY, ClampToInt32(int64_t{srcX} + srcW), ClampToInt32(int64_t{srcY} + srcH));
    return true;
}

}  // namespace

bool TChipSprite::LoadPlaceDepthSrcRec(const TChipPlaceDepthSrc& record, TTextureSet& set) {
    // A null name marks the end of a table; such a record is refused before the sprite is touched.
    if (record.name == nullptr) return false;
    return LoadPlaceDepthSrc(record.name, record.depth, record.x, record.y, record.srcX, record.srcY,
                             record.srcW, record.srcH, set);
}

bool TChipSprite::LoadPlaceDepthRec(const TChipPlaceDepth& record, TTextureSet& set) {
    if (record.name == nullptr) return false;
    return LoadPlaceDepth(record.name, record.depth, record.x, record.y, set);
}

bool TChipSprite::LoadTransPlaceDepthSrc(std::u16string_view name, const TTransparency& transparency,
                                         int32_t depth, int32_t x, int32_t y, int32_t srcX, int32_t srcY,
                                         int32_t srcW, int32_t srcH, TTextureSet& set) {
    // The name is taken literally, with no options read from it. Loading before the reset means
    // that a failure leaves the sprite as it was.
    TBitmap32* picture = set.Load(name, transparency);
    if (picture == nullptr) return false;
    ResetDefaults();
    SetPicture(picture);
    return PlaceDepthSrc(depth, x, y, srcX, srcY, srcW, srcH);
}

bool TChipSprite::LoadTransPlaceDepth(std::u16string_view name, const TTransparency& transparency,
                                      int32_t depth, int32_t x, int32_t y, TTextureSet& set) {
    TBitmap32* picture = set.Load(name, transparency);
    if (picture == nullptr) return false;
    ResetDefaults();
    SetPicture(picture);
    return PlaceDepth(depth, x, y);
}

bool TChipSprite::LoadPlaceDepthSrc(std::u16string_view spec, int32_t depth, int32_t x, int32_t y,
                                    int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH,
                                    TTextureSet& set) {
    // Unlike the variants taking a transparency, this resets first, so a failed load leaves the
    // sprite at its defaults.
    ResetDefaults();
    if (!set.LoadInto(*this, spec)) return false;
    // A non-empty rectangle given here replaces the cell or rectangle chosen by the specifier; an
    // empty one lets that choice stand.
    return PlaceDepthSrc(depth, x, y, srcX, srcY, srcW, srcH);
}

bool TChipSprite::LoadPlaceDepth(std::u16string_view spec, int32_t depth, int32_t x, int32_t y,
                                 TTextureSet& set) {
    ResetDefaults();
    if (!set.LoadInto(*this, spec)) return false;
    return PlaceDepth(depth, x, y);
}

bool TChipSprite::PlaceDepthSrc(int32_t depth, int32_t x, int32_t y, int32_t srcX, int32_t srcY, int32_t srcW,
                                int32_t srcH) {
    SetDepth(depth);
    PlaceOnScreen(x, y);
    TRect rect;
    if (PlacingRect(srcX, srcY, srcW, srcH, rect)) SetSrcRect(rect);
    return true;
}

bool TChipSprite::PlaceDepth(int32_t depth, int32_t x, int32_t y) {
    SetDepth(depth);
    PlaceOnScreen(x, y);
    return true;
}

bool TChipSprite::LoadPlaceSrcRec(const TChipPlaceSrc& record, TTextureSet& set) {
    if (record.name == nullptr) return false;
    return LoadPlaceSrc(record.name, record.x, record.y, record.srcX, record.srcY, record.srcW, record.srcH,
                        set);
}

bool TChipSprite::LoadPlaceRec(const TChipPlace& record, TTextureSet& set) {
    if (record.name == nullptr) return false;
    return LoadPlace(record.name, record.x, record.y, set);
}

bool TChipSprite::LoadTransPlaceSrc(std::u16string_view name, const TTransparency& transparency, int32_t x,
                                    int32_t y, int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH,
                                    TTextureSet& set) {
    TBitmap32* picture = set.Load(name, transparency);
    if (picture == nullptr) return false;
    ResetDefaults();
    SetPicture(picture);
    return PlaceSrc(x, y, srcX, srcY, srcW, srcH);
}

bool TChipSprite::LoadTransPlace(std::u16string_view name, const TTransparency& transparency, int32_t x,
                                 int32_t y, TTextureSet& set) {
    // A cached picture is shared: sprites loaded with the same name and transparency receive the
    // same bitmap.
    TBitmap32* picture = set.Load(name, transparency);
    if (picture == nullptr) return false;
    ResetDefaults();
    SetPicture(picture);
    return Place(x, y);
}

bool TChipSprite::LoadPlaceSrc(std::u16string_view spec, int32_t x, int32_t y, int32_t srcX, int32_t srcY,
                               int32_t srcW, int32_t srcH, TTextureSet& set) {
    ResetDefaults();
    if (!set.LoadInto(*this, spec)) return false;
    return PlaceSrc(x, y, srcX, srcY, srcW, srcH);
}

bool TChipSprite::LoadPlace(std::u16string_view spec, int32_t x, int32_t y, TTextureSet& set) {
    ResetDefaults();
    if (!set.LoadInto(*this, spec)) return false;
    // The specifier alone decides the source area: "chip.bmp;b(4,2,3,1)" on a 128 by 64 picture
    // has cells of 32 by 32 and selects the one from (96, 32) to (128, 64).
    return Place(x, y);
}

bool TChipSprite::PlaceSrc(int32_t x, int32_t y, int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH) {
    // The rectangle first, so that alignment codes see the chip's new size.
    TRect rect;
    if (PlacingRect(srcX, srcY, srcW, srcH, rect)) SetSrcRect(rect);
    PlaceOnScreen(x, y);
    return true;
}

// Changes only the position; depth, picture and source rectangle are not set here.
bool TChipSprite::Place(int32_t x, int32_t y) {
    PlaceOnScreen(x, y);
    return true;
}
