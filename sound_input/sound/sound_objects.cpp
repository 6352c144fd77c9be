/*
 * Implements effect channels and music players on one pattern: a setter stores the object's own
 * value, and the effective value is computed on demand by climbing through the bank or group to
 * the master. The play state records what was asked for rather than what is audible, which lets an
 * object silenced by a mute start again when the mute goes. Play therefore sets the state before
 * it tests the mute, and muting fades the sound directly instead of calling Stop.
 */
#include "sound_input/sound/sound_objects.h"

#include <vector>

#include "foundation/pictures/file_manager.h"
#include "sound_input/sound/channel_bank.h"
#include "sound_input/sound/sound_master.h"
#include "sound_input/sound/sound_opener.h"
#include "sound_input/sound/volume_table.h"

namespace {

// Without a master nothing counts as muted from above.
bool MasterMuted() {
    const TSoundMaster* master = GetSoundMaster();
    return master && master->IsMuted(true);
}

// The master's effective volume; full without a master.
int32_t MasterVolume() {
    const TSoundMaster* master = GetSoundMaster();
    return master ? master->GetVolume(true) : 255;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TSoundObject

TSoundObject::TSoundObject() {
    if (TSoundMaster* master = GetSoundMaster()) master->Register(this);
}

TSoundObject::~TSoundObject() {
    // Unregistering erases from a set, so it does no harm when the current master never knew this
    // object.
    if (TSoundMaster* master = GetSoundMaster()) master->Unregister(this);
}

int32_t TSoundObject::GetAttenuation(bool effective) const {
    return AttenuationOfVolume(GetVolume(effective));
}

// ---------------------------------------------------------------------------------------------
// TSoundChannel

TSoundChannel::TSoundChannel(TChannelBank* bank) : bank_(bank) {}

TSoundChannel::~TSoundChannel() = default;

bool TSoundChannel::IsMuted(bool effective) const {
    if (!effective || mute_) return mute_;
    return bank_ ? bank_->IsMuted(true) : MasterMuted();
}

int32_t TSoundChannel::GetVolume(bool effective) const {
    if (!effective) return volume_;
    // With an effective bank volume of 51 and an own volume of 100, the channel gets 100 × 51 ÷
    // 255 = 20.
    return ChainVolume(bank_ ? bank_->GetVolume(true) : MasterVolume(), volume_);
}

bool TSoundChannel::IsPlaying() const {
    return sound_ && sound_->IsPlaying();
}

void TSoundChannel::SetMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    // Asks for the effective mute, since clearing the channel's own mute while its bank is still
    // muted must not start the sound.
    if (IsMuted(true)) {
        // Leaves state_ at playing, so the later unmute reaches the Play call below.
        if (sound_) sound_->StopWithFade(TStaticSound::kAllVoices);
    } else if (state_ == kSoundPlaying) {
        Play(loop_);
    }
}

void TSoundChannel::SetVolume(int32_t volume) {
    if (volume == volume_) return;
    volume_ = volume;
    if (sound_) {
        sound_->SetVolume(GetAttenuation(true), TStaticSound::kAllVoices);
    } else if (state_ == kSoundPlaying) {
        Play(loop_);
    }
}

int32_t TSoundChannel::GetPan() const {
    return sound_ ? sound_->GetPan() : 0;
}

int32_t TSoundChannel::GetFrequency() const {
    return sound_ ? sound_->GetFrequency() : 0;
}

void TSoundChannel::SetPan(int32_t pan) {
    if (sound_) sound_->SetPan(pan, TStaticSound::kAllVoices);
}

void TSoundChannel::SetFrequency(uint32_t hz) {
    if (sound_) sound_->SetFrequency(hz, TStaticSound::kAllVoices);
}

bool TSoundChannel::SetName(std::u16string_view name, bool load) {
    // The caller's text may be this channel's own name, which Release clears.
    std::u16string kept(name);
    Release();
    name_ = std::move(kept);
    return load ? Load() : true;
}

void TSoundChannel::Release() {
    // Stop has to run while the sound still exists, and it takes the state out of playing;
    // otherwise a later SetVolume would find no sound and call Play for an empty name.
    Stop();
    sound_.reset();
    name_.clear();
    loop_ = false;
}

void TSoundChannel::Reset() {
    Release();
    mute_ = false;
    volume_ = 255;
}

bool TSoundChannel::Play(bool loop) {
    if (!sound_) Load();
    loop_ = loop;
    state_ = kSoundPlaying;
    if (IsMuted(true)) return true;
    if (!sound_) return false;
    // Computed afresh on every play, which is how a changed bank or master volume reaches a
    // channel.
    sound_->SetVolume(GetAttenuation(true), TStaticSound::kAllVoices);
    // Any result from 0 up is success here, whereas a stream's Play succeeds only with 0.
    return sound_->Play(loop) >= 0;
}

void TSoundChannel::Stop() {
    if (state_ == kSoundPlaying) state_ = kSoundStopped;
    if (sound_) sound_->StopWithFade(TStaticSound::kAllVoices);
}

bool TSoundChannel::Load() {
    TSoundOpener* opener = GetSoundOpener();
    // Replaces whatever sound was held, even when there is no opener or it finds nothing.
    sound_ = opener ? opener->OpenSound(name_, voices_) : nullptr;
    return sound_ != nullptr;
}

// ---------------------------------------------------------------------------------------------
// TStreamPlayer

TStreamPlayer::TStreamPlayer() = default;

// The group's members forget it; it leaves its own parent's group.
TStreamPlayer::~TStreamPlayer() {
    // A child left without a parent falls back on its own stored group values under the master.
    for (TStreamPlayer* child : children_) child->parent_ = nullptr;
    children_.clear();
    if (parent_) parent_->RemoveChild(this);
}

bool TStreamPlayer::IsMuted(bool effective) const {
    if (!effective || mute_) return mute_;
    return IsGroupMuted(true);
}

int32_t TStreamPlayer::GetVolume(bool effective) const {
    if (!effective) return volume_;
    return ChainVolume(GetGroupVolume(true), volume_);
}

bool TStreamPlayer::IsPlaying() const {
    return sound_ && sound_->IsPlaying();
}

void TStreamPlayer::SetMute(bool mute) {
    mute_ = mute;
    ApplyMute();
}

void TStreamPlayer::SetVolume(int32_t volume) {
    volume_ = volume;
    ApplyVolume();
}

int32_t TStreamPlayer::GetPan() const {
    return sound_ ? sound_->GetPan() : 0;
}

int32_t TStreamPlayer::GetFrequency() const {
    return sound_ ? sound_->GetFrequency() : 0;
}

void TStreamPlayer::SetPan(int32_t pan) {
    if (sound_) sound_->SetPan(pan);
}

void TStreamPlayer::SetFrequency(uint32_t hz) {
    if (sound_) sound_->SetFrequency(hz);
}

bool TStreamPlayer::IsGroupMuted(bool effective) const {
    if (!effective) return groupMute_;
    if (parent_) return parent_->IsGroupMuted(true);
    return groupMute_ || MasterMuted();
}

// Only the topmost player's group volume counts; a member's stored groupVolume_ is ignored while
// it has a parent. With the master at 255 and the top group volume at 102, the group gives 102,
// and a member whose own volume is 50 ends at 50 × 102 ÷ 255 = 20.
int32_t TStreamPlayer::GetGroupVolume(bool effective) const {
    if (!effective) return groupVolume_;
    if (parent_) return parent_->GetGroupVolume(true);
    return ChainVolume(MasterVolume(), groupVolume_);
}

void TStreamPlayer::SetGroupMute(bool mute) {
    // The call climbs to the topmost player, whose ApplyMute then spreads the change down through
    // every member, including the one first called.
    if (parent_) {
        parent_->SetGroupMute(mute);
        return;
    }
    groupMute_ = mute;
    ApplyMute();
}

void TStreamPlayer::SetGroupVolume(int32_t volume) {
    if (parent_) {
        parent_->SetGroupVolume(volume);
        return;
    }
    groupVolume_ = volume;
    ApplyVolume();
}

void TStreamPlayer::SetParent(TStreamPlayer* parent) {
    // A player that was its own parent would make the group getters recurse without end.
    if (parent == this) return;
    // RemoveChild only edits the old parent's set, so parent_ is reassigned here as well.
    if (parent_) parent_->RemoveChild(this);
    parent_ = parent;
    if (parent_) parent_->AddChild(this);
}

std::unique_ptr<TStreamSound> TStreamPlayer::MakeStream(bool ogg) {
    if (ogg) return std::make_unique<TOggStreamSound>();
    return std::make_unique<TAcmStreamSound>();
}

bool TStreamPlayer::Open(std::u16string_view name) {
    std::u16string kept(name);
    Close();
    name_ = std::move(kept);
    if (IsMuted(true)) return true;

    TFileManager* files = GetFileManager();
    const std::u16string path = files ? files->Resolve(name_) : name_;
    // Held locally until one kind opens, so a failure leaves sound_ empty but keeps the name, and
    // a later Play can try again.
    std::unique_ptr<TStreamSound> stream = MakeStream(oggFirst_);
    if (!stream->OpenFile(path, 1)) {
        stream = MakeStream(!oggFirst_);
        if (!stream->OpenFile(path, 1)) return false;
        oggFirst_ = !oggFirst_;
    }
    sound_ = std::move(stream);
    return true;
}

void TStreamPlayer::Close() {
    Stop();
    sound_.reset();
    name_.clear();
    loop_ = false;
}

void TStreamPlayer::Reset() {
    Close();
    mute_ = false;
    volume_ = 255;
    SetParent(nullptr);
}

bool TStreamPlayer::Play(bool loop) {
    Stop();
    if (!sound_) Open(std::u16string(name_));
    // Set after Open, because Open goes through Close, which clears the loop flag.
    loop_ = loop;
    state_ = kSoundPlaying;
    // Tested before the missing sound, since Open leaves none while muted and that must not be
    // reported as a failure.
    if (IsMuted(true)) return true;
    if (!sound_) return false;
    sound_->SetVolume(GetAttenuation(true));
    return sound_->Play(loop) == 0;
}

void TStreamPlayer::Stop() {
    if (state_ == kSoundPlaying) state_ = kSoundStopped;
    if (sound_) sound_->StopWithFade();
}

void TStreamPlayer::ApplyMute() {
    if (IsMuted(true)) {
        // Bypasses Stop to keep the playing state, so that unmuting restarts the stream.
        if (sound_) sound_->StopWithFade();
    } else if (state_ == kSoundPlaying) {
        Play(loop_);
    }
    // Walks a copy, so a child that joins or leaves the group while re-applying cannot invalidate
    // the iteration.
    for (TStreamPlayer* child : std::vector<TStreamPlayer*>(children_.begin(), children_.end()))
        child->ApplyMute();
}

void TStreamPlayer::ApplyVolume() {
    if (sound_) {
        // Adjusts the running stream in place, without restarting it.
        sound_->SetVolume(GetAttenuation(true));
    } else if (state_ == kSoundPlaying) {
        Play(loop_);
    }
    for (TStreamPlayer* child : std::vector<TStreamPlayer*>(children_.begin(), children_.end()))
        child->ApplyVolume();
}

void TStreamPlayer::AddChild(TStreamPlayer* child) {
    // Refuses itself because ApplyMute and ApplyVolume recurse through this set. The child's
    // parent_ is not touched; SetParent keeps both sides in step.
    if (child && child != this) children_.insert(child);
}

void TStreamPlayer::RemoveChild(TStreamPlayer* child) {
    children_.erase(child);
}
