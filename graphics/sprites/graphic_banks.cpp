/*
 * Keeps three caches of shared, reference-counted resources: pictures, SPD definitions and masks.
 * A load first looks for a matching entry and raises its count; on a miss it takes an id, reads
 * the resource and inserts a new entry, so a failed read inserts nothing. Callers receive plain
 * pointers to objects the entries own and give their references back through the bank. SPD
 * definitions draw their textures from the surface bank, so destroying a definition also gives
 * back picture references. The SerializeRef methods store an entry's key instead of its pointer
 * and load by that key when restoring.
 */
#include "graphics/sprites/graphic_banks.h"

#include "foundation/core/state_archive.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/sprites/engine_services.h"
#include "graphics/sprites/graphic_loader.h"
#include "platform/text/text.h"

namespace {

// Transparency is part of a picture's key: the same file requested with another flag, colour or
// index gets an entry and a bitmap of its own.
bool SameTransparency(const TTransparency& a, const TTransparency& b) {
    return a.TransFlag == b.TransFlag && a.TransColor == b.TransColor && a.TransIndex == b.TransIndex;
}

// Without registered services the warning is dropped silently; the caller's pointer is null either
// way.
void WarnBankReference(std::u16string_view text) {
    if (TEngineServices* services = GetEngineServices()) services->Warning(kWarningBankReference, text);
}

constexpr std::u16string_view kSpdIdPrefix = u"<SPD:";

}  // namespace

// ---- free functions ----

std::unique_ptr<TBitmap32> CreateFillSurface(uint32_t colour, int32_t width, int32_t height, int32_t alpha) {
    // The sign of `alpha` decides only whether the alpha flag is set: -1 leaves it alone, while 0
    // and 255 both set it. The value itself is not written into the pixels here. Null means the
    // bitmap could not be created.
    auto canvas = std::make_unique<TBitmap32>();
    if (!canvas->CreateFilled(width, height, colour)) return nullptr;
    if (alpha >= 0) canvas->SetAlphaFlag(1);
    return canvas;
}

void DeleteSurface(std::unique_ptr<TBitmap32> canvas) {
    // Ownership arrives with the argument, so this suits only canvases the caller owns. One held
    // by a bank entry has to go back through Release.
    canvas.reset();
}

// ---- SurfaceBank ----

SurfaceBank::SurfaceBank() : TGraphicBankList(0, kBudget) {}

SurfaceBank::~SurfaceBank() {
    Clear();
}

TSurfaceBankEntry* SurfaceBank::FindNamedEntry(std::u16string_view name,
                                               const TTransparency& transparency) const {
    // Fill surfaces and registered canvases have empty names too, so an empty name must match
    // nothing here or a lookup could return one of them.
    if (name.empty()) return nullptr;
    return FindIf([&](const TSurfaceBankEntry& entry) {
        return entry.name == name && SameTransparency(entry.transparency, transparency);
    });
}

const TSurfaceBankEntry* SurfaceBank::FindNamed(std::u16string_view name,
                                                const TTransparency& transparency) const {
    return FindNamedEntry(name, transparency);
}

namespace {

std::unique_ptr<TBitmap32> LoadBankPicture(std::u16string_view name, const TTransparency& transparency) {
    // An empty name would make an entry that reads like a fill surface's key.
    TResourceManager* resources = GetResourceManager();
    if (resources == nullptr || name.empty()) return nullptr;
    return resources->LoadPictureWithMask(name, transparency, false);
}

}  // namespace

// Either path leaves the caller with one reference to give back. The name is compared exactly,
// case included, so two spellings of one file make two entries.
TBitmap32* SurfaceBank::Load(std::u16string_view name, const TTransparency& transparency) {
    if (TSurfaceBankEntry* entry = FindNamedEntry(name, transparency)) {
        ++entry->references;
        return entry->object.get();
    }
    const int32_t id = TakeId();
    std::unique_ptr<TBitmap32> picture = LoadBankPicture(name, transparency);
    if (picture == nullptr) return nullptr;
    auto entry = std::make_unique<TSurfaceBankEntry>();
    entry->id = id;
    entry->references = 1;
    entry->name.assign(name);
    entry->transparency = transparency;
    // The size has to be read before the bitmap moves into the entry, since `picture` is null
    // afterwards.
    entry->size = static_cast<uint32_t>(picture->ByteSize());
    entry->object = std::move(picture);
    TBitmap32* canvas = entry->object.get();
    Insert(std::move(entry));
    return canvas;
}

TBitmap32* SurfaceBank::GetFill(uint32_t colour, int32_t width, int32_t height, int32_t alpha) {
    TSurfaceBankEntry* found = FindIf([&](const TSurfaceBankEntry& entry) {
        // An empty name rules out pictures loaded from files and `registered` rules out canvases
        // handed in through Add, which leaves the fill surfaces. All four parameters must then
        // agree: a 10 by 20 fill does not serve a request for 20 by 10.
        return entry.name.empty() && !entry.registered && entry.colour == colour && entry.width == width &&
               entry.height == height && entry.alpha == alpha;
    });
    if (found) {
        ++found->references;
        return found->object.get();
    }
    const int32_t id = TakeId();
    std::unique_ptr<TBitmap32> canvas = CreateFillSurface(colour, width, height, alpha);
    if (canvas == nullptr) return nullptr;
    auto entry = std::make_unique<TSurfaceBankEntry>();
    entry->id = id;
    entry->references = 1;
    entry->alpha = alpha;
    entry->colour = colour;
    entry->width = width;
    entry->height = height;
    entry->size = static_cast<uint32_t>(canvas->ByteSize());
    entry->object = std::move(canvas);
    TBitmap32* result = entry->object.get();
    Insert(std::move(entry));
    return result;
}

TBitmap32* SurfaceBank::Add(std::unique_ptr<TBitmap32> canvas) {
    if (canvas == nullptr) return nullptr;
    auto entry = std::make_unique<TSurfaceBankEntry>();
    entry->id = TakeId();
    entry->references = 1;
    // This mark keeps GetFill from handing the canvas out as a fill surface, which its empty name
    // would otherwise allow.
    entry->registered = true;
    entry->size = static_cast<uint32_t>(canvas->ByteSize());
    entry->object = std::move(canvas);
    TBitmap32* result = entry->object.get();
    Insert(std::move(entry));
    return result;
}

// Accepts a canvas the bank already holds or one that was handed over to it earlier. For any other
// pointer the answer is null and the bank takes no ownership.
TBitmap32* SurfaceBank::Add(TBitmap32* canvas) {
    if (canvas == nullptr) return nullptr;
    if (TSurfaceBankEntry* entry = FindByObject(canvas)) {
        ++entry->references;
        return canvas;
    }
    std::unique_ptr<TBitmap32> handed = TakeHandedOver(canvas);
    if (handed == nullptr) return nullptr;
    // The holder that handed the canvas over keeps it as a reference of its own (its Release now
    // drops that reference instead of deleting the canvas); the caller gets the second one.
    Add(std::move(handed));
    // Add set the count to 1 for the earlier holder, so this makes it 2 and the canvas stays until
    // both have released it.
    ++FindByObject(canvas)->references;
    return canvas;
}

bool SurfaceBank::Preload(std::u16string_view name, const TTransparency& transparency) {
    if (TSurfaceBankEntry* entry = FindNamedEntry(name, transparency)) {
        // A hit changes no count; it only moves the entry to the front of the list, so preloading
        // creates nothing the caller has to release.
        MoveToFront(entry);
        return true;
    }
    const int32_t id = TakeId();
    std::unique_ptr<TBitmap32> picture = LoadBankPicture(name, transparency);
    if (picture == nullptr) return false;
    auto entry = std::make_unique<TSurfaceBankEntry>();
    // Unlike in Load, `references` is not set here, because nobody receives the pointer. The first
    // Load of the same key finds this entry and counts its own reference.
    entry->id = id;
    entry->name.assign(name);
    entry->transparency = transparency;
    entry->size = static_cast<uint32_t>(picture->ByteSize());
    entry->object = std::move(picture);
    // A picture larger than the whole budget is purged again at once; the preload still succeeded.
    Insert(std::move(entry));
    return true;
}

void SurfaceBank::Release(TBitmap32* canvas) {
    ReleaseObject(canvas);
}

void SurfaceBank::ReleaseByName(std::u16string_view name, const TTransparency& transparency) {
    // An empty name finds no entry, so fill surfaces and registered canvases can be released only
    // by pointer.
    if (TSurfaceBankEntry* entry = FindNamedEntry(name, transparency)) DropReference(entry);
}

// The two halves must write and read the same fields in the same order and widths, or everything
// after them in the archive is misread. When reading, the old value of `canvas` is overwritten
// without being released, so it must not hold a reference at that point.
void SurfaceBank::SerializeRef(TStateArchive& archive, TBitmap32*& canvas) {
    TSectionScope scope(archive, u"SurfaceBank");
    if (archive.IsStoring()) {
        const TSurfaceBankEntry* entry = FindByObject(canvas);
        // A leading 0 stands for a null pointer or a canvas the bank does not hold, and no key
        // follows it.
        archive.WriteU8(entry ? 1 : 0);
        if (entry == nullptr) return;
        archive.WriteString(entry->name);
        archive.WriteU16(entry->transparency.TransFlag);
        archive.WriteU32(entry->transparency.TransColor);
        archive.WriteS16(entry->transparency.TransIndex);
        archive.WriteColor(entry->colour);
        archive.WriteInt(entry->width);
        archive.WriteInt(entry->height);
        // The signed form matters: an alpha of -1 comes back as -1, so the restored fill again
        // goes without the alpha flag.
        archive.WriteS16(entry->alpha);
        return;
    }
    if (archive.ReadU8() == 0) {
        canvas = nullptr;
        return;
    }
    const std::u16string name = archive.ReadString();
    TTransparency transparency;
    transparency.TransFlag = archive.ReadU16();
    transparency.TransColor = archive.ReadU32();
    transparency.TransIndex = archive.ReadS16();
    const uint32_t colour = archive.ReadColor();
    const int32_t width = archive.ReadInt();
    const int32_t height = archive.ReadInt();
    const int32_t alpha = archive.ReadS16();
    // The name selects the kind of key: with one, the picture is loaded by name and transparency;
    // without one, the fill values are used. Both calls take a new reference for the restored
    // pointer.
    if (!name.empty()) {
        canvas = Load(name, transparency);
        if (canvas == nullptr) WarnBankReference(name);
        return;
    }
    canvas = GetFill(colour, width, height, alpha);
    if (canvas == nullptr) WarnBankReference(u"FillSurface");
}

// ---- TBankedSpdData ----

TBankedSpdData::~TBankedSpdData() {
    // The base destructor cannot reach ReleaseTexture of this class any more, so the textures go
    // back to the surface bank here.
    Clear();
}

std::unique_ptr<TBankedSpdData> TBankedSpdData::Create(std::u16string_view name) {
    auto data = std::make_unique<TBankedSpdData>();
    // If loading stops part way, `data` is destroyed on return, and its destructor gives back the
    // textures it had already taken.
    if (!data->Load(name)) return nullptr;
    return data;
}

TBitmap32* TBankedSpdData::LoadTexture(std::u16string_view folder, std::u16string_view name) {
    TEngineServices* services = GetEngineServices();
    SurfaceBank* bank = services ? services->GetSurfaceBank() : nullptr;
    if (bank == nullptr) return nullptr;
    std::u16string path;
    if (!folder.empty()) {
        path.assign(folder);
        path += u'\\';
    }
    path += name;
    TGraphicLoader spec;
    spec.Parse(path);
    return bank->Load(spec.GetName(), spec.GetTransparency());
}

void TBankedSpdData::ReleaseTexture(TBitmap32* texture) {
    TEngineServices* services = GetEngineServices();
    // The bank is looked up again at release time instead of being remembered, so textures go back
    // only while the services are registered.
    if (SurfaceBank* bank = services ? services->GetSurfaceBank() : nullptr) bank->Release(texture);
}

// ---- SpdBank ----

SpdBank::SpdBank() : TGraphicBankList(kFirstId, kBudget) {}

SpdBank::~SpdBank() {
    // Destroying the definitions sends their textures to the surface bank, so that bank must still
    // exist here if the registered services return it.
    Clear();
}

TSpdBankEntry* SpdBank::FindIdEntry(int32_t id) const {
    return FindIf([id](const TSpdBankEntry& entry) { return entry.id == id; });
}

const TSpdBankEntry* SpdBank::FindById(int32_t id) const {
    return FindIdEntry(id);
}

// Reads the definition and files it under the given id with one reference. It does not check
// whether the id or name is in use; the callers search first.
TBankedSpdData* SpdBank::MakeEntry(int32_t id, std::u16string_view name) {
    std::unique_ptr<TBankedSpdData> data = TBankedSpdData::Create(name);
    if (data == nullptr) return nullptr;
    auto entry = std::make_unique<TSpdBankEntry>();
    entry->id = id;
    entry->references = 1;
    entry->name.assign(name);
    entry->size = data->GetTextureBytes();
    entry->object = std::move(data);
    TBankedSpdData* result = entry->object.get();
    Insert(std::move(entry));
    return result;
}

// Accepts a plain name or the form "<SPD:id>". For "<SPD:12>" the prefix takes 5 characters and
// the bracket is at index 7, so the 2 characters "12" are read as the id. The id form can only
// find an existing entry, and a missing closing bracket gives null.
TBankedSpdData* SpdBank::Load(std::u16string_view name) {
    TSpdBankEntry* entry = nullptr;
    const bool byId = name.substr(0, kSpdIdPrefix.size()) == kSpdIdPrefix;
    if (byId) {
        const size_t close = name.find(u'>');
        if (close == std::u16string_view::npos) return nullptr;
        // Read as wcstol reads base 10: blanks and a sign before the digits, anything after them
        // ignored ("<SPD: 12>" and "<SPD:12x>" name id 12), no digits reading 0.
        const int32_t id =
            platform::WideToLong(name.substr(kSpdIdPrefix.size(), close - kSpdIdPrefix.size()), 10);
        entry = FindIdEntry(id);
    } else {
        // Names match exactly here, case included, whereas LoadWithId ignores case.
        entry = FindIf([name](const TSpdBankEntry& e) { return e.name == name; });
    }
    if (entry) {
        ++entry->references;
        return entry->object.get();
    }
    // Taken on every miss, even when no entry follows, so ids can have gaps and must not be
    // treated as consecutive.
    const int32_t id = TakeId();
    // An id that no entry has names nothing that could be read from a file.
    if (byId) return nullptr;
    return MakeEntry(id, name);
}

// Binds a definition to an id chosen by the caller. If the id already belongs to the same name,
// that entry gains a reference; if it belongs to another name, the old entry gives up the id.
TBankedSpdData* SpdBank::LoadWithId(int32_t id, std::u16string_view name) {
    // Raised before any id is taken, so that the old entry below cannot receive the same id again.
    // With a next id of 5 and a request for 9, the next id becomes 10. The addition is unsigned
    // because signed overflow is undefined.
    if (GetNextId() <= id) SetNextId(static_cast<int32_t>(static_cast<uint32_t>(id) + 1u));
    if (TSpdBankEntry* entry = FindIdEntry(id)) {
        if (platform::WideICompare(entry->name, name) == 0) {
            ++entry->references;
            return entry->object.get();
        }
        // The displaced definition keeps its object and references, so pointers to it stay valid,
        // but an "<SPD:id>" name with the old id now leads to the new entry.
        entry->id = TakeId();
    }
    return MakeEntry(id, name);
}

void SpdBank::Release(TBankedSpdData* data) {
    // A definition that no entry holds belongs to somebody else and is left alone.
    if (TSpdBankEntry* entry = FindByObject(data)) DropReference(entry);
}

void SpdBank::ReleaseById(int32_t id) {
    if (TSpdBankEntry* entry = FindIdEntry(id)) DropReference(entry);
}

// Only the name is stored, not the id, so a restored definition may have a different id than when
// it was saved. As in the surface bank, reading overwrites the pointer without releasing it.
void SpdBank::SerializeRef(TStateArchive& archive, TBankedSpdData*& data) {
    TSectionScope scope(archive, u"SpdBank");
    if (archive.IsStoring()) {
        const TSpdBankEntry* entry = FindByObject(data);
        archive.WriteU8(entry ? 1 : 0);
        if (entry) archive.WriteString(entry->name);
        return;
    }
    if (archive.ReadU8() == 0) {
        data = nullptr;
        return;
    }
    const std::u16string name = archive.ReadString();
    data = Load(name);
    if (data == nullptr) WarnBankReference(name);
}

// ---- AlphaChBank ----

AlphaChBank::AlphaChBank() : TGraphicBankList(0, kBudget) {}

AlphaChBank::~AlphaChBank() {
    Clear();
}

// The name alone is the key, compared exactly. Without a resource manager only masks already in
// the bank can be returned.
MaskPicture* AlphaChBank::Load(std::u16string_view name) {
    if (TAlphaChBankEntry* entry = FindIf([name](const TAlphaChBankEntry& e) { return e.name == name; })) {
        ++entry->references;
        return entry->object.get();
    }
    const int32_t id = TakeId();
    TResourceManager* resources = GetResourceManager();
    std::unique_ptr<MaskPicture> image = resources ? resources->LoadMask(name) : nullptr;
    if (image == nullptr) return nullptr;
    auto entry = std::make_unique<TAlphaChBankEntry>();
    entry->id = id;
    entry->references = 1;
    entry->name.assign(name);
    entry->size = static_cast<uint32_t>(image->ByteSize());
    entry->object = std::move(image);
    MaskPicture* result = entry->object.get();
    Insert(std::move(entry));
    return result;
}

// Adds a reference for a second holder of a mask without needing its name. Null means the bank
// does not hold the mask and nothing was counted, so the caller must not release it.
MaskPicture* AlphaChBank::AddReference(MaskPicture* image) {
    TAlphaChBankEntry* entry = FindByObject(image);
    if (entry == nullptr) return nullptr;
    ++entry->references;
    return image;
}

void AlphaChBank::Release(MaskPicture* image) {
    ReleaseObject(image);
}

void AlphaChBank::SerializeRef(TStateArchive& archive, MaskPicture*& image) {
    TSectionScope scope(archive, u"AlphaChBank");
    if (archive.IsStoring()) {
        const TAlphaChBankEntry* entry = FindByObject(image);
        archive.WriteU8(entry ? 1 : 0);
        if (entry) archive.WriteString(entry->name);
        return;
    }
    if (archive.ReadU8() == 0) {
        image = nullptr;
        return;
    }
    const std::u16string name = archive.ReadString();
    // Load counts a reference for the restored pointer, so each holder that was saved gets its own
    // reference back. A mask that can no longer be read leaves null and a warning with its name.
    image = Load(name);
    if (image == nullptr) WarnBankReference(name);
}
