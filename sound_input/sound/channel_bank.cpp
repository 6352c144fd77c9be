/*
 * Keeps channels by id and settles their mute and volume along a chain from the master through the
 * topmost bank to its children. Reads climb to the parent, as do the bank's own setters; the
 * topmost bank stores the value, and the Apply methods carry it down again. SetParent keeps both
 * ends of a parent link in step, and new channels come from CreateChannel and enter the map only
 * once they exist.
 */
#include "sound_input/sound/channel_bank.h"

#include <limits>
#include <vector>

#include "sound_input/sound/sound_master.h"
#include "sound_input/sound/volume_table.h"

TChannelBank::TChannelBank() = default;

// The banks that took this one as their parent forget it; its own Reset leaves its parent.
TChannelBank::~TChannelBank() {
    // Children hold a bare pointer to this bank; once it is cleared they fall back on their own
    // mute_ and volume_.
    for (TChannelBank* child : children_) child->parent_ = nullptr;
    children_.clear();
    TChannelBank::Reset();
}

bool TChannelBank::IsMuted(int32_t id, bool effective) const {
    const TSoundChannel* channel = GetChannel(id);
    return channel && channel->IsMuted(effective);
}

int32_t TChannelBank::GetVolume(int32_t id, bool effective) const {
    const TSoundChannel* channel = GetChannel(id);
    return channel ? channel->GetVolume(effective) : 0;
}

bool TChannelBank::IsMuted(bool effective) const {
    // A parent replaces this bank's own fields altogether, even for the non-effective value, so
    // mute_ counts only in a bank without one.
    if (parent_) return parent_->IsMuted(effective);
    if (!effective || mute_) return mute_;
    const TSoundMaster* master = GetSoundMaster();
    return master && master->IsMuted(true);
}

int32_t TChannelBank::GetVolume(bool effective) const {
    if (parent_) return parent_->GetVolume(effective);
    if (!effective) return volume_;
    const TSoundMaster* master = GetSoundMaster();
    return master ? ChainVolume(master->GetVolume(true), volume_) : volume_;
}

void TChannelBank::SetMute(int32_t id, bool mute) {
    if (TSoundChannel* channel = GetChannel(id)) channel->SetMute(mute);
}

void TChannelBank::SetVolume(int32_t id, int32_t volume) {
    if (TSoundChannel* channel = GetChannel(id)) channel->SetVolume(volume);
}

void TChannelBank::SetMute(bool mute) {
    // The call climbs to the topmost bank, so muting a child also mutes its parent and the other
    // banks below it.
    if (parent_) {
        parent_->SetMute(mute);
        return;
    }
    mute_ = mute;
    ApplyMute();
}

void TChannelBank::SetVolume(int32_t volume) {
    if (parent_) {
        parent_->SetVolume(volume);
        return;
    }
    volume_ = volume;
    ApplyVolume();
}

TSoundChannel* TChannelBank::FindByName(std::u16string_view name) {
    for (auto& [id, channel] : channels_) {
        if (channel->GetName() == name) return channel.get();
    }
    return nullptr;
}

const TSoundChannel* TChannelBank::FindByName(std::u16string_view name) const {
    return const_cast<TChannelBank*>(this)->FindByName(name);
}

TSoundChannel* TChannelBank::GetChannel(int32_t id) {
    // Using find keeps a missing id from adding a null entry, which the loops over channels_ would
    // dereference.
    auto found = channels_.find(id);
    return found == channels_.end() ? nullptr : found->second.get();
}

const TSoundChannel* TChannelBank::GetChannel(int32_t id) const {
    return const_cast<TChannelBank*>(this)->GetChannel(id);
}

void TChannelBank::LeaveParent() {
    if (parent_) parent_->RemoveChild(this);
    parent_ = nullptr;
}

void TChannelBank::SetParent(TChannelBank* parent) {
    if (parent == this) return;
    LeaveParent();
    parent_ = parent;
    if (parent_) parent_->AddChild(this);
}

bool TChannelBank::AnyPlaying() const {
    for (const auto& [id, channel] : channels_) {
        if (channel->IsPlaying()) return true;
    }
    return false;
}

int32_t TChannelBank::Add(std::u16string_view name, bool load) {
    std::unique_ptr<TSoundChannel> channel = CreateChannel();
    if (!channel || !channel->SetName(name, load)) return -1;
    // With nextId_ at 1000 and ids 1000 and 1001 taken, the channel gets 1002 and nextId_ becomes
    // 1003; past the largest int the search goes on from 1000.
    int32_t id = nextId_;
    while (channels_.count(id) != 0) id = id == std::numeric_limits<int32_t>::max() ? kFirstAddedId : id + 1;
    nextId_ = id == std::numeric_limits<int32_t>::max() ? kFirstAddedId : id + 1;
    channels_[id] = std::move(channel);
    return id;
}

int32_t TChannelBank::Set(int32_t id) {
    std::unique_ptr<TSoundChannel> channel = CreateChannel();
    if (!channel) return -1;
    channels_[id] = std::move(channel);
    return id;
}

int32_t TChannelBank::Load(int32_t id, std::u16string_view name, bool load) {
    std::unique_ptr<TSoundChannel> channel = CreateChannel();
    if (!channel || !channel->SetName(name, load)) return -1;
    channels_[id] = std::move(channel);
    return id;
}

void TChannelBank::Release(int32_t id) {
    if (TSoundChannel* channel = GetChannel(id)) channel->Release();
}

bool TChannelBank::Play(int32_t id, int32_t pan, bool loop) {
    TSoundChannel* channel = GetChannel(id);
    if (!channel) return false;
    channel->SetPan(pan);
    return channel->Play(loop);
}

bool TChannelBank::Play(int32_t id, bool loop) {
    TSoundChannel* channel = GetChannel(id);
    return channel && channel->Play(loop);
}

void TChannelBank::StopAll() {
    for (auto& [id, channel] : channels_) channel->Stop();
}

void TChannelBank::Stop(int32_t id) {
    if (TSoundChannel* channel = GetChannel(id)) channel->Stop();
}

void TChannelBank::Reset() {
    // children_ and nextId_ stay as they are: child banks remain attached, and later ids go on
    // from where they were.
    LeaveParent();
    channels_.clear();
}

void TChannelBank::Delete(int32_t id) {
    channels_.erase(id);
}

void TChannelBank::ApplyMute() {
    // The channel gets its own value back, not the effective one, which would store the bank's
    // mute in the channel and outlast it.
    for (auto& [id, channel] : channels_) channel->SetMute(channel->IsMuted(false));
    // Looping over a copy lets a child join or leave during its ApplyMute without upsetting the
    // iteration.
    for (TChannelBank* child : std::vector<TChannelBank*>(children_.begin(), children_.end()))
        child->ApplyMute();
}

void TChannelBank::ApplyVolume() {
    // A channel at 120 under a bank at 153 sounds at 72; handing back 72 instead of 120 would
    // shrink the volume at each pass.
    for (auto& [id, channel] : channels_) channel->SetVolume(channel->GetVolume(false));
    for (TChannelBank* child : std::vector<TChannelBank*>(children_.begin(), children_.end()))
        child->ApplyVolume();
}

std::unique_ptr<TSoundChannel> TChannelBank::CreateChannel() {
    return std::make_unique<TSoundChannel>(this);
}

void TChannelBank::AddChild(TChannelBank* child) {
    // The set ignores a second add, and a bank listed as its own child would make ApplyMute call
    // itself without end.
    if (child && child != this) children_.insert(child);
}

void TChannelBank::RemoveChild(TChannelBank* child) {
    children_.erase(child);
}
