/*
 * Runs sound effects, voice, music and CD behind one object that lays mixer settings over them and
 * saves or restores what is playing. gMusic owns the settings; the effect and voice banks and the
 * music player refer back to it and fold its mute and volume into their effective values, so a
 * setting has to be stored before it is applied to them. Init supplies the master and pushes the
 * current settings out. Serialize visits effects, voice, music and CD in the same order for
 * storing and loading, which the archive layout depends on.
 */
#include "sound_input/sound/audio_manager.h"

#include "foundation/core/exceptions.h"
#include "foundation/core/state_archive.h"
#include "sound_input/sound/sound_master.h"
#include "sound_input/sound/volume_table.h"

namespace {

bool IsMixerType(int32_t type) {
    return type >= 0 && type < kMixerTypes;
}

// The section of a channel or the music player: "Name", "Volume", "Loop", "State". A sound that
// ended by itself keeps the playing state: it is stopped first, so it is stored as stopped. Loading
// gives the player a name it did not have through `rename`, then, in the playing state, plays it.
template <typename Player, typename Rename>
void SerializePlayerSection(TStateArchive& archive, std::u16string_view section, Player& player,
                            std::u16string& name, int32_t& volume, bool& loop, int32_t& state,
                            Rename&& rename) {
    TSectionScope scope(archive, section);
    if (!player.IsPlaying()) player.Stop();
    // The name is read into a copy, so the player's old name is still there to compare with and to
    // be replaced by the player's own rename step.
    std::u16string text = name;
    archive.SerializeString(u"Name", text);
    // Runs before the remaining fields are read, so the stored volume, loop flag and state
    // overwrite whatever the change of name did to them.
    if (archive.IsLoading() && text != name) rename(text);
    archive.SerializeS16AsInt(u"Volume", volume);
    archive.SerializeBits(u"Loop", &loop);
    archive.SerializeS16AsInt(u"State", state);
    if (archive.IsLoading() && state == kSoundPlaying) player.Play(loop);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TMixerSettingsStore

TMixerSettingsStore::TMixerSettingsStore() {
    // 255 is also the volume that gCd::Reset restores and that gMusic::Serialize counts as
    // unchanged.
    volumes_.fill(255);
}

bool TMixerSettingsStore::GetMute(int32_t type) const {
    return IsMixerType(type) && mutes_[static_cast<size_t>(type)];
}

int32_t TMixerSettingsStore::GetVolume(int32_t type) const {
    return IsMixerType(type) ? volumes_[static_cast<size_t>(type)] : 0;
}

void TMixerSettingsStore::SetMute(int32_t type, bool mute) {
    if (IsMixerType(type)) mutes_[static_cast<size_t>(type)] = mute;
}

void TMixerSettingsStore::SetVolume(int32_t type, int32_t volume) {
    if (IsMixerType(type)) volumes_[static_cast<size_t>(type)] = volume;
}

// ---------------------------------------------------------------------------------------------
// gSe

gSe::gSe(TChannelBank* bank) : TSoundChannel(bank) {}

void gSe::Serialize(TStateArchive& archive) {
    SerializePlayerSection(archive, u"gSe", *this, name_, volume_, loop_, state_,
                           [this](const std::u16string& name) { SetName(name, false); });
}

// ---------------------------------------------------------------------------------------------
// TMixerChannelBank

TMixerChannelBank::TMixerChannelBank(const gMusic& owner, int32_t mixerType)
    : owner_(owner), mixerType_(mixerType) {}

// With effective false this answers for the bank alone; with true the owner's setting for the
// mixer type can mute it as well. That setting is asked for on each call and not copied, so it
// cannot go stale here.
bool TMixerChannelBank::IsMuted(bool effective) const {
    if (!effective) return TChannelBank::IsMuted(false);
    return TChannelBank::IsMuted(true) || owner_.GetMute(mixerType_);
}

int32_t TMixerChannelBank::GetVolume(bool effective) const {
    if (!effective) return TChannelBank::GetVolume(false);
    return ChainVolume(owner_.GetVolume(mixerType_), TChannelBank::GetVolume(true));
}

std::unique_ptr<TSoundChannel> TMixerChannelBank::CreateChannel() {
    return std::make_unique<gSe>(this);
}

// Every channel of the bank is made by CreateChannel.
gSe* TMixerChannelBank::GetSe(int32_t id) {
    return static_cast<gSe*>(GetChannel(id));
}

const gSe* TMixerChannelBank::GetSe(int32_t id) const {
    return static_cast<const gSe*>(GetChannel(id));
}

// ---------------------------------------------------------------------------------------------
// gBgm

gBgm::gBgm(const gMusic& owner) : owner_(owner) {}

bool gBgm::IsMuted(bool effective) const {
    if (!effective) return TStreamPlayer::IsMuted(false);
    return TStreamPlayer::IsMuted(true) || owner_.GetMute(kMixerBgm);
}

int32_t gBgm::GetVolume(bool effective) const {
    if (!effective) return TStreamPlayer::GetVolume(false);
    return ChainVolume(owner_.GetVolume(kMixerBgm), TStreamPlayer::GetVolume(true));
}

void gBgm::Serialize(TStateArchive& archive) {
    SerializePlayerSection(archive, u"gBgm", *this, name_, volume_, loop_, state_,
                           [this](const std::u16string& name) {
                               // Close runs while name_ still belongs to the old music. Play is
                               // left to SerializePlayerSection, which calls it once the loop flag
                               // and state are loaded.
                               Close();
                               name_ = name;
                           });
}

// ---------------------------------------------------------------------------------------------
// gCd

gCd::~gCd() {
    device_.Detach();
}

void gCd::Open(TWindow* window) {
    device_.Attach(window, false);
    device_.Open(-1);
}

void gCd::Close() {
    device_.Close();
}

void gCd::Play(int32_t track, bool loop) {
    // The fields are set before the mute check, so a muted Play still records the request without
    // starting the device.
    track_ = track;
    loop_ = loop;
    playing_ = true;
    if (mute_) return;
    device_.SetLoop(loop);
    device_.Play(track, track);
}

void gCd::Stop() {
    device_.Stop();
    track_ = -1;
    loop_ = false;
    playing_ = false;
}

bool gCd::IsPlaying() const {
    // playing_ says what was asked for, the device whether it still runs. Both are needed, as a
    // track that ends by itself leaves playing_ set.
    return playing_ && device_.IsPlaying();
}

// mute_ is not reset, so it survives gMusic::StopAll.
void gCd::Reset() {
    Stop();
    volume_ = 255;
}

void gCd::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"gCd");
    // Clears a track that has ended by itself, so the save holds track -1 and loading does not
    // start it again.
    if (playing_ && !device_.IsPlaying()) Stop();
    archive.SerializeInt(u"CDトラック", track_);
    archive.SerializeInt(u"ボリューム", volume_);
    archive.SerializeBits(u"ループ, 再生中，ミュート", &loop_, &playing_, &mute_);
    // The loaded fields go back in as arguments; if mute_ was loaded as set, Play starts nothing.
    if (archive.IsLoading() && playing_) Play(track_, loop_);
}

// ---------------------------------------------------------------------------------------------
// gMusic

gMusic::gMusic()
    : settings_(std::make_unique<TMixerSettingsStore>()), effects_(*this), voice_(*this), bgm_(*this) {}

gMusic::~gMusic() = default;

void gMusic::SetSettings(std::unique_ptr<TMixerSettings> settings) {
    // The mixer getters and setters use settings_ without a null check, so null is replaced by a
    // fresh default store. Nothing is re-applied to the sounds here.
    settings_ = settings ? std::move(settings) : std::make_unique<TMixerSettingsStore>();
}

bool gMusic::Init(TSoundMaster* master) {
    if (master == nullptr) return false;
    master_ = master;
    for (int32_t id = 0; id < kSeChannels; ++id) effects_.Set(id);
    voice_.Set(0);
    cd_.Open(window_);
    // Resetting comes before the settings are applied, so the ApplyVolume calls below meet players
    // in their starting state.
    StopAll();
    master_->SetVolume(GetVolume(kMixerMaster));
    // The master's own mute follows "Mute" as its own volume follows "Volume": a later change of the
    // option is then a change of the master's, which re-applies it to every sound (unmuting a game
    // started muted brings the music back).
    master_->SetMute(GetMute(kMixerMaster));
    effects_.ApplyVolume();
    bgm_.ApplyVolume();
    voice_.ApplyVolume();
    return true;
}

// master_ and settings_ stay set, so a later change of the master mute or volume is still passed
// on.
void gMusic::Release() {
    effects_.Reset();
    voice_.Reset();
    bgm_.Close();
    cd_.Close();
}

void gMusic::StopAll() {
    for (int32_t id = 0; id < kSeChannels; ++id) {
        if (gSe* channel = effects_.GetSe(id)) channel->Reset();
    }
    if (gSe* voice = GetVoiceChannel()) voice->Reset();
    bgm_.Reset();
    cd_.Reset();
}

void gMusic::Serialize(TStateArchive& archive) {
    TSectionScope scope(archive, u"gMusic");
    if (archive.IsStoring()) {
        for (int32_t id = 0; id < kSeChannels; ++id) {
            gSe* channel = effects_.GetSe(id);
            if (channel == nullptr) continue;
            // A channel at its defaults is left out of the save. Loading therefore does not touch
            // it, and it keeps whatever it had.
            if (channel->GetName().empty() && !channel->IsLoop() && channel->GetVolume(false) == 255)
                continue;
            int16_t stored = static_cast<int16_t>(id);
            archive.SerializeS16(u"SEID", stored);
            channel->Serialize(archive);
        }
        // The id -1 ends the list for the loading loop. With channels 0 and 3 stored, the save
        // holds SEID 0, its section, SEID 3, its section, SEID -1.
        int16_t end = -1;
        archive.SerializeS16(u"SEID", end);
    } else {
        for (;;) {
            int16_t id = -1;
            archive.SerializeS16(u"SEID", id);
            if (id < 0) break;
            gSe* channel = GetSeChannel(id);
            // No save of ours names a channel that does not exist.
            if (channel == nullptr) ThrowError(kErrorArchiveMismatch);
            channel->Serialize(archive);
        }
    }
    if (gSe* voice = GetVoiceChannel()) voice->Serialize(archive);
    bgm_.Serialize(archive);
    cd_.Serialize(archive);
}

bool gMusic::GetMute(int32_t type) const {
    return IsMixerType(type) && settings_->GetMute(type);
}

int32_t gMusic::GetVolume(int32_t type) const {
    return IsMixerType(type) ? settings_->GetVolume(type) : 0;
}

void gMusic::SetMute(int32_t type, bool mute) {
    // Re-applying an unchanged mute would restart the music from its beginning.
    if (!IsMixerType(type) || settings_->GetMute(type) == mute) return;
    settings_->SetMute(type, mute);
    switch (type) {
        case kMixerMaster:
            // Before Init there is no master; the value waits in the settings and Init hands it
            // over.
            if (master_) master_->SetMute(mute);
            break;
        case kMixerSe:
            effects_.ApplyMute();
            break;
        case kMixerBgm:
            bgm_.ApplyMute();
            break;
        case kMixerVoice:
            voice_.ApplyMute();
            break;
        default:
            break;
    }
}

void gMusic::SetVolume(int32_t type, int32_t volume) {
    if (!IsMixerType(type)) return;
    // Unlike in SetMute, an unchanged value is not filtered out, so each call applies the volume
    // again.
    settings_->SetVolume(type, volume);
    switch (type) {
        case kMixerMaster:
            if (master_) master_->SetVolume(volume);
            break;
        case kMixerSe:
            effects_.ApplyVolume();
            break;
        case kMixerBgm:
            bgm_.ApplyVolume();
            break;
        case kMixerVoice:
            voice_.ApplyVolume();
            break;
        default:
            break;
    }
}

gSe* gMusic::GetSeChannel(int32_t id) {
    // The voice id is tested before the range, so it reaches the voice bank whatever its value.
    // Other ids outside 0 to kSeChannels - 1 give null, which Serialize turns into an archive
    // mismatch when loading.
    if (id == kVoiceId) return GetVoiceChannel();
    return id >= 0 && id < kSeChannels ? effects_.GetSe(id) : nullptr;
}

const gSe* gMusic::GetSeChannel(int32_t id) const {
    // Borrows the lookup of the non-const overload, which holds only as long as that lookup
    // changes nothing in the object.
    return const_cast<gMusic*>(this)->GetSeChannel(id);
}
