// gCore's slot files, thumbnails and common save.
//
// Names come from the settings and are resolved through the file manager (relative names against
// its base folder). Every file is written through a temporary file that is renamed over the old
// one, so a write that fails at any byte leaves the previous file loadable and answers false.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "foundation/pictures/dib.h"
#include "graphics/display/cross_fade.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/resources/resource_manager.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/vm/script_value.h"
#include "script/vm/variable_memory.h"

namespace {

const TEngineSettings& Settings() {
    static const TEngineSettings defaults;
    const TEngineSettings* settings = GetEngineSettings();
    return settings != nullptr ? *settings : defaults;
}

gMemory* Memory() {
    TEngineCore* core = GetEngineCore();
    return core != nullptr ? core->GetMemory() : nullptr;
}

std::u16string Resolve(std::u16string_view name) {
    TFileManager* files = GetFileManager();
    return files != nullptr ? files->Resolve(name) : std::u16string(name);
}

std::u16string SlotPath(int32_t slot) {
    return Resolve(save_files::FormatSlotName(Settings().save, slot + 1));
}

std::u16string ThumbnailName(int32_t slot) {
    return save_files::FormatSlotName(Settings().saveThumbnail, slot + 1);
}

// An existing file that is neither a folder nor a temporary file.
bool IsPlainFile(std::u16string_view path) {
    const uint32_t attributes = platform::GetAttributes(path);
    if (attributes == platform::kInvalidAttributes) return false;
    return (attributes & (platform::kAttributeDirectory | platform::kAttributeTemporary)) == 0;
}

// Two save names that lead to the same file: the file layer ignores case and takes both
// separators, so "Save\Save00.sav" and "save/save00.sav" are one file.
bool SameFile(std::u16string_view a, std::u16string_view b) {
    const auto normal = [](std::u16string_view name) {
        std::u16string out(Resolve(name));
        for (char16_t& unit : out) {
            if (unit == u'/') unit = u'\\';
        }
        return out;
    };
    return platform::NamesEqualIgnoringCase(normal(a), normal(b));
}

// Which parts of the common save a file holds, in this order: gCore's common section, the common
// variables, the image-shown table.
struct CommonParts {
    bool core = false;
    bool memory = false;
    bool table = false;
};

struct CommonFile {
    std::u16string name;
    CommonParts parts;
};

// The common save's files as the settings "SaveCommon", "SaveMemory" and "SaveImgDisp" split it:
// the variables go to the common file unless "SaveMemory" names another; the table goes to the
// common file when "SaveImgDisp" is empty or the common file, and also to the variables' own file
// then or when "SaveImgDisp" names that file; otherwise it has a file of its own.
std::vector<CommonFile> CommonFiles(const TEngineSettings& settings) {
    const bool memoryInCommon =
        settings.saveMemory.empty() || SameFile(settings.saveMemory, settings.saveCommon);
    const bool tableInCommon =
        settings.saveImgDisp.empty() || SameFile(settings.saveImgDisp, settings.saveCommon);
    const bool tableInMemoryFile =
        !memoryInCommon && (tableInCommon || SameFile(settings.saveImgDisp, settings.saveMemory));
    std::vector<CommonFile> files;
    files.push_back({settings.saveCommon, {true, memoryInCommon, tableInCommon}});
    if (!memoryInCommon) files.push_back({settings.saveMemory, {false, true, tableInMemoryFile}});
    if (!tableInCommon && !tableInMemoryFile) files.push_back({settings.saveImgDisp, {false, false, true}});
    return files;
}

void WarnCommonSave(std::u16string_view path, std::u16string_view what, TError& error) {
    std::fprintf(stderr, "warning: common save \"%s\" %s (%s)\n", platform::Utf16ToUtf8(path).c_str(),
                 platform::Utf16ToUtf8(what).c_str(), platform::Utf16ToUtf8(error.GetMessage()).c_str());
}

}  // namespace

// ---- slot files ----

bool gCore::ScanSaveSlots() {
    const int32_t count = std::max(Settings().recordMax, 0);
    slots_.assign(static_cast<size_t>(count), TSaveSlotInfo{});
    for (int32_t slot = 0; slot < count; ++slot) {
        const std::u16string path = SlotPath(slot);
        if (!IsPlainFile(path)) continue;
        TFileStream stream;
        if (!stream.Open(path, TFileStream::kModeRead | TFileStream::kModeOpenExisting)) continue;
        TSaveSlotInfo info;
        if (!save_files::ReadSlotHeader(stream, info)) continue;
        info.path = path;
        slots_[static_cast<size_t>(slot)] = std::move(info);
    }
    scanned_ = true;
    return true;
}

bool gCore::AnySave() {
    const int32_t count = Settings().recordMax;
    for (int32_t slot = 0; slot < count; ++slot) {
        if (IsPlainFile(SlotPath(slot))) return true;
    }
    return false;
}

bool gCore::Save(int32_t slot) {
    if (slot < 0 || slot >= GetSlotCount()) return false;
    ++saveCounter_;
    TSaveSlotInfo info;
    info.path = SlotPath(slot);
    info.saveTime = static_cast<int32_t>(TTimeValue::Now().Get());
    info.playTime = playTime_;
    info.saveCounter = static_cast<uint16_t>(saveCounter_);
    info.text1 = recordInfo1_ != nullptr ? recordInfo1_->GetString() : recordText1_;
    info.text2 = recordInfo2_ != nullptr ? recordInfo2_->GetString() : recordText2_;
    info.recordCode1 = recordCode1_;
    info.recordCode2 = recordCode2_;
    info.text3 = saveTitle_;
    TMemoryStream& body = snapshot_;
    const bool written = save_files::WriteFileReplacing(info.path, [&](TStream& stream) {
        if (!save_files::WriteSlotHeader(stream, info)) return false;
        return stream.Write(body.GetBuffer(), body.Size()) == body.Size();
    });
    // A failed write kept the old file, which the entry goes on describing.
    if (written) slots_[static_cast<size_t>(slot)] = std::move(info);
    return written;
}

bool gCore::Load(int32_t slot) {
    if (slot < 0 || slot >= GetSlotCount()) return false;
    TMemoryStream file;
    if (!file.LoadFile(SlotPath(slot))) return false;
    TSaveSlotInfo info;
    if (!save_files::ReadSlotHeader(file, info)) return false;

    // The body becomes the snapshot; the one it replaces comes back when the body does not load.
    const std::vector<uint8_t> previous(snapshot_.GetBuffer(), snapshot_.GetBuffer() + snapshot_.Size());
    const uint32_t bodyStart = file.Tell();
    snapshot_.Rewind();
    snapshot_.Write(file.GetBuffer() + bodyStart, file.Size() - bodyStart);
    bool restored = false;
    try {
        restored = RestoreSnapshot();
    } catch (TError&) {
        restored = false;
    }
    if (!restored) {
        snapshot_.Rewind();
        snapshot_.Write(previous.data(), static_cast<uint32_t>(previous.size()));
        return false;
    }
    // The game counts on from the loaded save's play time and save counter.
    playTime_ = info.playTime;
    saveCounter_ = info.saveCounter;
    return true;
}

bool gCore::DeleteSave(int32_t slot) {
    if (slot < 0 || slot >= GetSlotCount()) return false;
    return DeletePath(SlotPath(slot));
}

// ---- thumbnails ----

bool gCore::CaptureThumbnail(TBitmap32& picture) {
    TEngineCore* engine = GetEngineCore();
    gGraphic* stage = engine != nullptr ? engine->GetGraphic() : nullptr;
    if (stage == nullptr) return true;
    const TPoint size = stage->GetSize();
    TBitmap32 canvas;
    if (!canvas.CreateFilled(size, 0xFF000000)) return true;
    stage->ClearAll();
    stage->BuildLayerLists(false);
    stage->Draw(canvas);
    // The next presented frame shows the windows again.
    stage->ClearAll();
    stage->BuildLayerLists(true);
    ShrinkArea(picture, 0, 0, canvas, TRect(0, 0, size.x, size.y), picture.Width(), picture.Height());
    return true;
}

bool gCore::WriteThumbnail(int32_t slot, const TBitmap32& picture) {
    TDib dib;
    if (!dib.Create(picture.Width(), picture.Height(), 24)) return false;
    for (int32_t y = 0; y < picture.Height(); ++y) {
        for (int32_t x = 0; x < picture.Width(); ++x) {
            // The picture's pixel (0xAARRGGBB) as the device-independent picture takes it (0x00BBGGRR).
            const uint32_t argb = picture.GetPixel(x, y);
            dib.SetPixel(x, y, (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16);
        }
    }
    return save_files::WriteFileReplacing(Resolve(ThumbnailName(slot)),
                                          [&dib](TStream& stream) { return dib.SaveBmp(stream) == 1; });
}

std::unique_ptr<TBitmap32> gCore::LoadThumbnail(int32_t slot) {
    TResourceManager* resources = GetResourceManager();
    if (resources == nullptr) return nullptr;
    return resources->LoadPictureWithMask(ThumbnailName(slot), false);
}

bool gCore::DeleteThumbnail(int32_t slot) {
    const std::u16string path = Resolve(ThumbnailName(slot));
    // Done when the file is gone, also when there was none.
    return DeletePath(path) || platform::GetAttributes(path) == platform::kInvalidAttributes;
}

// ---- the common save ----

namespace {

void SerializeCommonParts(gCore& core, TStateArchive& archive, const CommonParts& parts) {
    if (parts.core) core.SerializeCommon(archive);
    if (parts.memory) {
        if (gMemory* memory = Memory()) memory->SerializeCommon(archive);
    }
    if (parts.table) core.GetImgDispTable().Serialize(archive);
}

}  // namespace

bool gCore::WriteCommonSave() {
    bool written = true;
    for (const CommonFile& file : CommonFiles(Settings())) {
        const std::u16string path = Resolve(file.name);
        TMemoryStream data;
        try {
            TStateArchive archive(&data, true, false);
            SerializeCommonParts(*this, archive, file.parts);
            if (archive.HasWriteError()) {
                written = false;
                continue;
            }
        } catch (TError& error) {
            WarnCommonSave(path, u"was not written", error);
            written = false;
            continue;
        }
        if (!save_files::WriteFileReplacing(path, data.GetBuffer(), data.Size())) written = false;
    }
    return written;
}

bool gCore::ReadCommonSave() {
    bool read = true;
    for (const CommonFile& file : CommonFiles(Settings())) {
        const std::u16string path = Resolve(file.name);
        if (!IsPlainFile(path)) continue;
        TMemoryStream data;
        if (!data.LoadFile(path)) continue;

        // What the file's parts hold now, to go back to when the file does not load whole.
        const int32_t totalBefore = totalGameTime_;
        const ActorMap actorsBefore = actors_;
        const size_t readChecksBefore = readChecks_.Count();
        TMemoryStream before;
        {
            TStateArchive archive(&before, true, false);
            SerializeCommonParts(*this, archive, {false, file.parts.memory, file.parts.table});
        }
        try {
            TStateArchive archive(&data, false, false);
            SerializeCommonParts(*this, archive, file.parts);
        } catch (TError& error) {
            WarnCommonSave(path, u"is damaged; its data start from their defaults", error);
            if (file.parts.core) {
                totalGameTime_ = totalBefore;
                actors_ = actorsBefore;
                // Tables loaded from the file are only appended; at start there were none.
                if (readChecksBefore == 0) readChecks_.Clear();
            }
            before.Seek(0, kSeekBegin);
            try {
                TStateArchive archive(&before, false, false);
                SerializeCommonParts(*this, archive, {false, file.parts.memory, file.parts.table});
            } catch (TError&) {
                // What was just written reads back; nothing is left to do if it did not.
            }
            read = false;
        }
    }
    return read;
}
