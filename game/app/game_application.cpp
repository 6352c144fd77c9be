#include "game/app/game_application.h"

#include <array>
#include <utility>

#include "foundation/app/window.h"
#include "foundation/core/profile.h"
#include "foundation/pictures/archive_filter.h"
#include "foundation/pictures/file_manager.h"
#include "foundation/pictures/jpeg_filter.h"
#include "foundation/pictures/png_filter.h"
#include "game/app/game_shell.h"
#include "game/app/game_windows.h"
#include "game/app/root_game_task.h"
#include "game/ui/game_input.h"
#include "game/ui/text_sprite_pool.h"
#include "graphics/resources/resource_manager.h"
#include "platform/resources/resources.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/vm/variable_memory.h"
#include "sound_input/input/virtual_pad.h"
#include "sound_input/sound/sound_factory.h"

namespace {

// Pad bits that keep skipping on while held: bit 8 (either Ctrl key) and the middle mouse button.
constexpr uint32_t kSkipHeldBits = 0x100 | 0x40000000;
// Bit 29 of a key message's data: Alt was held.
constexpr intptr_t kAltHeld = intptr_t{1} << 29;

// The keyboard map of pad 0: pad bit and its first two keys (DirectInput scan codes; 0 = none).
struct KeyBinding {
    int bit;
    uint8_t keys[2];
};
constexpr KeyBinding kPad0Keys[] = {
    {0, {200, 72}},  // up: cursor up, numpad 8
    {1, {208, 80}},  // down: cursor down, numpad 2
    {2, {203, 75}},  // left: cursor left, numpad 4
    {3, {205, 77}},  // right: cursor right, numpad 6
    {4, {28, 156}},  // decide: Return, numpad Enter
    {5, {1, 14}},    // cancel: Escape, Backspace
    {6, {201, 14}},  // Page Up, Backspace
    {7, {209, 0}},   // Page Down
    {8, {29, 157}},  // skip while held: left and right Ctrl
    {9, {57, 63}},   // Space, F5
    {11, {59, 0}},   // F1
    {12, {60, 0}},   // F2
    {13, {61, 0}},   // F3
    {16, {66, 0}},   // F8
    {17, {67, 0}},   // F9
    {18, {88, 0}},   // F12
};

// The option variables' tables, indexed by the variable's value.
constexpr std::array<int32_t, 4> kMusicVolumes = {0, 60, 120, 200};
constexpr std::array<int32_t, 4> kEffectVolumes = {0, 84, 170, 255};
constexpr std::array<int32_t, 3> kTextSpeeds = {0, 2, 4};

constexpr int32_t kEffectsType = 1;
constexpr int32_t kMusicType = 2;
constexpr int32_t kVoiceType = 4;

// The table entry of a value, or null for a value outside the table: an option variable that holds
// no value the options screen writes (an old or damaged save, a script that never set it) leaves
// the option as the player has it rather than jumping to a volume nobody chose.
template <size_t N>
const int32_t* Entry(const std::array<int32_t, N>& table, int32_t value) {
    if (value < 0 || static_cast<size_t>(value) >= N) return nullptr;
    return &table[static_cast<size_t>(value)];
}

void ApplySoundOption(gMusic& music, int32_t type, int32_t value, const std::array<int32_t, 4>& volumes) {
    const int32_t* volume = Entry(volumes, value);
    if (!volume) return;
    music.SetMute(type, value == 0);
    music.SetVolume(type, *volume);
}

}  // namespace

GameIdentity TessalyIdentity() {
    return {u"Tessaly+", u"VELTRA TSY CLASS", platform::kGameIconId, u"game.ini", nullptr};
}

GameApplication* GetGameApplication() {
    return dynamic_cast<GameApplication*>(TShellApplication::Get());
}

namespace {

GameIdentity WithSettingsFile(std::u16string settingsFile) {
    GameIdentity identity = TessalyIdentity();
    identity.settingsFile = std::move(settingsFile);
    return identity;
}

}  // namespace

GameApplication::GameApplication(std::u16string settingsFile)
    : GameApplication(WithSettingsFile(std::move(settingsFile)), nullptr) {}

GameApplication::GameApplication(std::u16string settingsFile, std::unique_ptr<TEngineCore> core)
    : GameApplication(WithSettingsFile(std::move(settingsFile)), std::move(core)) {}

GameApplication::GameApplication(GameIdentity identity) : GameApplication(std::move(identity), nullptr) {}

GameApplication::GameApplication(GameIdentity identity, std::unique_ptr<TEngineCore> core)
    : TEngineApplication(std::move(core)),
      identity_(std::move(identity)),
      textSprites_(std::make_unique<TextSpritePool>()) {
    RegisterTextSpritePool(textSprites_.get());
    TEngineSettings* settings = GetEngineCore()->GetSettings();
    if (!settings) return;
    settings->SetSeOn(u"sound\\sys_se\\SE_01.ogg");
    settings->SetSeDecide(u"sound\\sys_se\\SE_02.ogg");
    settings->SetRecordMax(10);
    settings->SetTextOff(4);
    settings->SetSaveVariablesOnly(true);
}

GameApplication::~GameApplication() {
    if (GetGameOptionsHost() == &optionsHost_) RegisterGameOptionsHost(nullptr);
    if (GetTextSpritePool() == textSprites_.get()) RegisterTextSpritePool(nullptr);
    if (GetSystemSeBank() == &systemSounds_) RegisterSystemSeBank(nullptr);
    FreePadRefs();
}

bool GameApplication::Init(TInstanceHandle instance, TWindow* mainWindow) {
    if (!TEngineApplication::Init(instance, mainWindow)) return false;
    if (gMusic* music = GetEngineCore()->GetMusic()) systemSounds_.SetParent(&music->GetVolumeGroup());
    LoadSystemSounds();
    RegisterSystemSeBank(&systemSounds_);
    BindPadKeys();
    CreatePadRefs();
    std::unique_ptr<RootGameTask> root;
    if (identity_.makeRootTask) {
        root = identity_.makeRootTask(GetEngineCore());
    } else {
        root = std::make_unique<RootGameTask>(GetEngineCore());
        RegisterGameWindows(*root);
    }
    if (!root || Add(kRootTaskId, std::move(root), 0) != kRootTaskId) return false;
    RegisterGameOptionsHost(&optionsHost_);
    *started_ = true;
    return true;
}

void GameApplication::LoadSystemSounds() {
    for (int i = 0; i < kSystemSoundCount; ++i) {
        // A sound that does not open leaves its channel empty: that sound is silent.
        systemSounds_.Load(i, platform::Format(u"sound\\sys_se\\SE_%02d.ogg", i), true);
    }
}

void GameApplication::BindPadKeys() {
    TVirtualPad* pad = inputManager_.GetPadDevice(0);
    if (!pad) return;
    for (const KeyBinding& binding : kPad0Keys) {
        for (int alternative = 0; alternative < 2; ++alternative) {
            if (binding.keys[alternative] == 0) continue;
            pad->SetKeyBinding(binding.bit * 4 + alternative, binding.keys[alternative]);
        }
    }
    const TEngineSettings* settings = GetEngineCore()->GetSettings();
    if (settings && settings->GetJoypad()) pad->SelectJoystick(1);
}

void GameApplication::CreatePadRefs() {
    for (int device = 0; device < 2; ++device)
        pads_[device] = std::make_unique<PadRef>(&inputManager_, device);
    RegisterPadRefs(pads_[0].get(), pads_[1].get());
}

void GameApplication::FreePadRefs() {
    if (!pads_[0] && !pads_[1]) return;
    if (GetPad(0) == pads_[0].get()) RegisterPadRefs(nullptr, nullptr);
    pads_[0].reset();
    pads_[1].reset();
}

bool GameApplication::SetupFileSystem() {
    if (!fileManager_) fileManager_ = std::make_unique<TResourceManager>();
    if (!TWindowApplication::SetupFileSystem()) return false;
    auto archives = std::make_unique<TGcaFilter>(kGcaOpenArchives);
    archives_ = archives.get();
    fileManager_->AddFilter(std::move(archives));
    fileManager_->AddFilter(std::make_unique<TJpegFilter>());
    fileManager_->AddFilter(std::make_unique<TPngFilter>());
    // Sounds open through a factory that tries Ogg Vorbis first; the manager owns it.
    if (auto* resources = dynamic_cast<TResourceManager*>(fileManager_.get()))
        resources->SetSoundFactory(new TSoundFactory(), true);
    return true;
}

std::u16string GameApplication::SettingsPath() const {
    TFileManager* files = GetFileManager();
    return files ? files->Resolve(identity_.settingsFile) : identity_.settingsFile;
}

bool GameApplication::OpenSettings(TProfileBase& profile) const {
    return profile.SetFile(SettingsPath(), kStatusSection);
}

bool GameApplication::LoadSettings(TProfileBase* /*store*/) {
    TProfile profile;
    if (!OpenSettings(profile)) return false;
    // The archives' password is the player's installation's, kept beside the other settings rather
    // than in the program.
    if (archives_) archives_->SetPassword(profile.ReadString(kArchivePasswordKey, u""));
    return TEngineApplication::LoadSettings(&profile);
}

bool GameApplication::SaveSettings(TProfileBase* /*store*/) {
    TProfile profile;
    if (!OpenSettings(profile)) return false;
    return TEngineApplication::SaveSettings(&profile);
}

bool GameApplication::UpdateInput() {
    TEngineApplication::UpdateInput();
    if (TEngineSettings* settings = GetEngineCore()->GetSettings())
        settings->SetSkipHeld((inputManager_.GetCombined().HeldBits() & kSkipHeldBits) != 0);
    return true;
}

intptr_t GameApplication::OnWindowMessage(TWindow* window, uint32_t message, uintptr_t wParam,
                                          intptr_t lParam) {
    const intptr_t result = TEngineApplication::OnWindowMessage(window, message, wParam, lParam);
    if (message == platform::WM_SYSKEYUP) OnSysKeyUp(wParam, lParam);
    return result;
}

bool GameApplication::OnSysKeyUp(uintptr_t virtualKey, intptr_t keyData) {
    if (virtualKey == platform::VK_RETURN && (keyData & kAltHeld) != 0) SetWindowed(!IsWindowed());
    return true;
}

bool GameApplication::AfterInit() {
    return ApplyOptions();
}

bool GameApplication::ApplyOptions() {
    TEngineApplication::AfterInit();
    TEngineCore* core = GetEngineCore();
    gMemory* memory = core->GetMemory();
    if (!memory) return true;
    if (gMusic* music = core->GetMusic()) {
        ApplySoundOption(*music, kMusicType, memory->GetInt(u"@OptionBGM", 0), kMusicVolumes);
        ApplySoundOption(*music, kEffectsType, memory->GetInt(u"@OptionSFX", 0), kEffectVolumes);
        ApplySoundOption(*music, kVoiceType, memory->GetInt(u"@OptionVoice", 0), kEffectVolumes);
    }
    const int32_t* speed = Entry(kTextSpeeds, memory->GetInt(u"@OptionMessage", 0));
    TEngineSettings* settings = core->GetSettings();
    if (speed && settings) settings->SetTextInterval(*speed * 1000 / 60 * 100);
    return true;
}

void GameApplication::PlaySystemSe(int n, int value) {
    if (n < 0 || n >= kSystemSoundCount) return;
    systemSounds_.Play(n, value != 0);
}

int GameApplication::OnScriptHook(int32_t code, int32_t count, int32_t /*unused*/) {
    auto* root = dynamic_cast<RootGameTask*>(Find(kRootTaskId));
    if (!root) return 1;
    static constexpr int32_t kNoRecord[3] = {0, 0, 0};
    const int32_t* record = GetEngineCore()->GetHookRecord();
    return root->OnScriptHook(code, count, record ? record : kNoRecord);
}

void GameApplication::WaitForFrameTime() {
    // Frames are due every 16 ms. A frame a whole period late or more restarts the schedule from
    // now instead of running several frames to catch up.
    uint32_t now = platform::TimeGetTime();
    if (now >= nextFrame_) {
        if (now >= nextFrame_ + kFrameMilliseconds) nextFrame_ = now - kFrameMilliseconds;
    } else if (nextFrame_ - now > kFrameMilliseconds) {
        // The due time is never more than one period ahead, so the tick counter wrapped past it:
        // the frame is late, not early, and waiting for the due time would take 49 days.
        nextFrame_ = now - kFrameMilliseconds;
    } else {
        while (now < nextFrame_) {
            platform::Sleep(nextFrame_ - now);
            now = platform::TimeGetTime();
        }
    }
    nextFrame_ += kFrameMilliseconds;
}

bool GameApplication::RunEngineFrame() {
    return TEngineApplication::RunFrame();
}

bool GameApplication::RunFrame() {
    WaitForFrameTime();
    textSprites_->Reset();
    // The script's end is the game's end: an exit command, or the main thread returning, closes the
    // program (without the close question) instead of leaving its last frame on the screen for ever.
    const bool ran = RunEngineFrame();
    const auto* root = dynamic_cast<const RootGameTask*>(Find(kRootTaskId));
    if (!ran || (root != nullptr && root->IsScriptOver())) {
        // A script that never started is a game that did not start.
        if (root != nullptr && root->ScriptStartFailed()) *started_ = false;
        if (auto* window = dynamic_cast<GameMainWindow*>(window_)) window->SetCloseRequested();
        return false;
    }
    GetScreen().Layers().RequestFullRedraw();
    return true;
}

void GameApplication::KillAllAndClear() {
    if (GetGameOptionsHost() == &optionsHost_) RegisterGameOptionsHost(nullptr);
    if (GetSystemSeBank() == &systemSounds_) RegisterSystemSeBank(nullptr);
    systemSounds_.Reset();
    TEngineApplication::KillAllAndClear();
    FreePadRefs();
}
