/*
 * Keeps the master mute and volume and pushes each change down by calling the registered objects'
 * own setters. Those setters read the master back through GetSoundMaster, so the new value is
 * stored before the walk starts.
 */
#include "sound_input/sound/sound_master.h"

#include <algorithm>
#include <vector>

#include "sound_input/sound/sound_objects.h"

namespace {
TSoundMaster* gSoundMaster = nullptr;

// A copy of the registry: a setter may make or delete sound objects on its way.
std::vector<TSoundObject*> Snapshot(const std::set<TSoundObject*>& registry) {
    return {registry.begin(), registry.end()};
}
}  // namespace

TSoundMaster* GetSoundMaster() {
    return gSoundMaster;
}

TSoundMaster::TSoundMaster() {
    // A master constructed later takes over as the global one.
    gSoundMaster = this;
}

TSoundMaster::~TSoundMaster() {
    // Only the current global master clears the pointer; destroying one that was replaced leaves
    // its successor in place.
    if (gSoundMaster == this) gSoundMaster = nullptr;
}

bool TSoundMaster::IsMuted(bool /*effective*/) const {
    return mute_;
}

int32_t TSoundMaster::GetVolume(bool /*effective*/) const {
    return volume_;
}

void TSoundMaster::SetMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    for (TSoundObject* object : Snapshot(registry_)) {
        // An earlier setter in this walk may have deleted the object, so the copied pointer is
        // looked up before it is used.
        if (registry_.count(object) != 0) object->SetMute(object->IsMuted(false));
    }
}

void TSoundMaster::SetVolume(int32_t volume) {
    volume = std::clamp(volume, 0, 255);
    if (volume == volume_) return;
    volume_ = volume;
    for (TSoundObject* object : Snapshot(registry_)) {
        if (registry_.count(object) != 0) object->SetVolume(object->GetVolume(false));
    }
}

void TSoundMaster::Register(TSoundObject* object) {
    if (object) registry_.insert(object);
}

void TSoundMaster::Unregister(TSoundObject* object) {
    registry_.erase(object);
}

bool TSoundMaster::IsRegistered(const TSoundObject* object) const {
    return registry_.count(const_cast<TSoundObject*>(object)) != 0;
}
