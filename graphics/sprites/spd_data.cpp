#include "graphics/sprites/spd_data.h"

#include <algorithm>

#include "foundation/core/stream.h"
#include "foundation/pictures/file_manager.h"
#include "graphics/display/graphic_object.h"
#include "graphics/pixels/bitmap32.h"
#include "graphics/sprites/data_names.h"
#include "graphics/sprites/texture_set.h"
#include "graphics/sprites/wsd_reader.h"

namespace {

constexpr size_t kChipFields = 7;

// "%d" in decimal after the prefix.
std::u16string Numbered(std::u16string_view prefix, size_t n) {
    std::u16string text(prefix);
    const std::string digits = std::to_string(n);
    text.append(digits.begin(), digits.end());
    return text;
}

// A count of the file: below 0 is 0, and never more than `limit`.
size_t HeldCount(int32_t value, size_t limit) {
    if (value <= 0) return 0;
    return std::min(static_cast<size_t>(value), limit);
}

// The step of a "Step%d" value, or false when the word is unknown or lacks its numbers.
bool BuildStep(const std::vector<std::u16string>& pieces, TSpdStep& step) {
    const std::u16string& word = pieces[0];
    const size_t operands = pieces.size() - 1;
    auto number = [&](size_t i) { return ParseNumberBase0(pieces[i + 1]); };
    struct Simple {
        const char16_t* word;
        int32_t opcode;
    };
    static constexpr Simple kSimple[] = {
        {u"end", TSpdStep::kEnd},     {u"pause", TSpdStep::kPause}, {u"mark", TSpdStep::kMark},
        {u"until", TSpdStep::kUntil}, {u"next", TSpdStep::kNext},   {u"hide", TSpdStep::kHide},
        {u"show", TSpdStep::kShow},
    };
    for (const Simple& simple : kSimple) {
        if (word != simple.word) continue;
        step.opcode = simple.opcode;
        return true;
    }
    if (word == u"time") {
        if (operands < 2) return false;
        step.opcode = TSpdStep::kTime;
        step.ticks = number(0);
        step.number = number(1);
        return true;
    }
    if (word == u"for") {
        if (operands < 1) return false;
        step.opcode = TSpdStep::kFor;
        step.number = number(0);
        return true;
    }
    if (word == u"flag") {
        if (operands < 2) return false;
        step.opcode = number(1) != 0 ? TSpdStep::kFlagSet : TSpdStep::kFlagClear;
        step.number = number(0);
        return true;
    }
    if (word == u"blend") {
        if (operands < 2) return false;
        step.opcode = TSpdStep::kBlend;
        step.number = number(0);
        step.ticks = number(1);
        return true;
    }
    if (word == u"zoom") {
        if (operands < 3) return false;
        step.opcode = TSpdStep::kZoom;
        step.zoomX = static_cast<float>(number(0)) * 0.001f;
        step.zoomY = static_cast<float>(number(1)) * 0.001f;
        step.ticks = number(2);
        return true;
    }
    return false;
}

}  // namespace

TSpdData::~TSpdData() {
    // Clear is virtual, but a base destructor only reaches its own ReleaseTexture; a subclass that
    // gives textures back elsewhere clears in its own destructor.
    ClearContents();
}

TBitmap32* TSpdData::LoadTexture(std::u16string_view folder, std::u16string_view name) {
    if (!textureSet_) return nullptr;
    textureSet_->SetBaseFolder(folder);
    return textureSet_->LoadSpec(name);
}

void TSpdData::ReleaseTexture(TBitmap32* /*texture*/) {}

TBitmap32* TSpdData::LoadContainedTexture(std::u16string_view folder, std::u16string_view name) {
    if (!IsContainedImageSpec(name, folder)) return nullptr;
    return LoadTexture(folder, name);
}

bool TSpdData::ParseSpdFile(TStream& stream, std::u16string_view folder) {
    TWsdReader reader;
    reader.Open(stream);
    reader.SetSection(u"FileInfo");
    if (reader.GetString(u"kind", u"") != u"WSD") return false;
    ClearContents();

    // The counts are taken as written: the keys are numbered, so "File15" may stand on any line of
    // the file. Only the memory ceiling holds a count like 0x7fffffff back.
    const size_t textureCount = HeldCount(reader.GetInt(u"numTexture", 0), kMaxCount);
    const size_t characterCount = HeldCount(reader.GetInt(u"numCharactor", 0), kMaxCount);
    const size_t animationCount = HeldCount(reader.GetInt(u"numAnimation", 0), kMaxCount);

    // Without a section of keys every name is empty, and an empty name loads nothing.
    textures_.assign(textureCount, nullptr);
    if (reader.HasSection(u"Texture")) {
        reader.SetSection(u"Texture");
        for (size_t n = 0; n < textureCount; ++n) {
            textures_[n] = LoadContainedTexture(folder, reader.GetString(Numbered(u"File", n), u""));
        }
    }

    characters_.resize(characterCount);
    size_t chipBudget = kMaxChips;
    std::vector<std::u16string> pieces;
    for (size_t n = 0; n < characterCount; ++n) {
        // A character without a section of keys has no chips: its lookups would all give defaults.
        const std::u16string section = Numbered(u"Charactor_", n);
        if (!reader.HasSection(section)) continue;
        reader.SetSection(section);
        const size_t chipCount = HeldCount(reader.GetInt(u"numChip", 0), chipBudget);
        chipBudget -= chipCount;
        std::deque<TChipSprite>& chips = characters_[n].GetChips();
        chips.resize(chipCount);
        for (size_t k = 0; k < chipCount; ++k) {
            pieces.clear();
            if (reader.GetFields(Numbered(u"Chip", k), pieces) < static_cast<int32_t>(kChipFields)) break;
            int32_t v[kChipFields];
            for (size_t i = 0; i < kChipFields; ++i) v[i] = ParseNumberBase0(pieces[i]);
            if (v[0] < 0 || static_cast<size_t>(v[0]) >= textures_.size()) continue;
            TChipSprite& chip = chips[k];
            chip.SetPicture(textures_[static_cast<size_t>(v[0])]);
            chip.SetPosition(v[1], v[2]);
            chip.SetSrcRect(RectOfSize(v[3], v[4], v[5], v[6]));
        }
    }

    animations_.reserve(animationCount);
    for (size_t n = 0; n < animationCount; ++n) {
        auto steps = std::make_unique<TSpdStepList>();
        // An animation without a section of keys has no steps.
        const std::u16string section = Numbered(u"Animation_", n);
        if (reader.HasSection(section)) {
            reader.SetSection(section);
            reader.GetString(u"comment", u"");
            // Every step has a line of its own, so the loop ends within the file's lines.
            for (size_t k = 0;; ++k) {
                pieces.clear();
                if (reader.GetFields(Numbered(u"Step", k), pieces) == 0) break;
                TSpdStep step;
                if (BuildStep(pieces, step)) steps->push_back(step);
            }
        }
        animations_.push_back(std::move(steps));
    }
    return true;
}

bool TSpdData::Load(std::u16string_view name) {
    name_ = name;
    TFileManager* files = GetFileManager();
    if (!files) return false;
    std::unique_ptr<TStream> stream = files->OpenStream(name);
    if (!stream) return false;
    if (stream->ReadU16() != 0xFEFF) return false;
    // Texture names are the game's names, taken from its base folder whatever folder the file is in.
    return ParseSpdFile(*stream, u"");
}

bool TSpdData::LoadWithTextureSet(std::u16string_view name, TTextureSet* set) {
    textureSet_ = set;
    return Load(name);
}

void TSpdData::ClearContents() {
    for (TBitmap32* texture : textures_) ReleaseTexture(texture);
    textures_.clear();
    characters_.clear();
    animations_.clear();
}

void TSpdData::Clear() {
    ClearContents();
    name_.clear();
}

uint32_t TSpdData::GetTextureBytes() const {
    uint32_t total = 0;
    for (const TBitmap32* texture : textures_) {
        if (texture) total += static_cast<uint32_t>(texture->ByteSize());
    }
    return total;
}
