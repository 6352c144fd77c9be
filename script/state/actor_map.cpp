#include "script/state/actor_map.h"

#include <utility>
#include <vector>

#include "foundation/core/state_archive.h"

namespace {

constexpr int kEndOfMap = -1;

bool IsSavedId(int32_t id) {
    return id >= 0 && id <= ActorMap::kMaxSavedId;
}

// The game form of one record, in either direction.
void SerializeLook(TStateArchive& archive, TActor& actor) {
    TSectionScope record(archive, u"Actor");
    archive.SerializeBits(u"Flag", &actor.Flag);
    archive.SerializeColor(u"Color", actor.Color);
    archive.SerializeString(u"Name", actor.Name);
    archive.SerializeS16AsInt(u"FrameNo", actor.FrameNo);
}

}  // namespace

// Ids outside 0-32767 are not written: a negative one would end the stored map, and a larger one
// would come back as another speaker's id.
void ActorMap::SerializeGame(TStateArchive& archive) {
    TSectionScope scope(archive, u"ActorMap");
    if (archive.IsStoring()) {
        for (auto& [id, actor] : actors_) {
            if (!IsSavedId(id)) continue;
            archive.WriteS16(id);
            SerializeLook(archive, actor);
        }
        archive.WriteS16(kEndOfMap);
        return;
    }
    // The records are read aside and applied once the map was read whole, so a damaged archive
    // changes no speaker.
    std::vector<std::pair<int32_t, TActor>> loaded;
    for (int id = archive.ReadS16(); id >= 0; id = archive.ReadS16()) {
        TActor actor;
        SerializeLook(archive, actor);
        loaded.emplace_back(id, std::move(actor));
    }
    for (auto& [id, actor] : loaded) {
        TActor& target = FindOrAdd(id);
        target.Flag = actor.Flag;
        target.Color = actor.Color;
        target.Name = std::move(actor.Name);
        target.FrameNo = actor.FrameNo;
    }
}

void ActorMap::SerializeCommon(TStateArchive& archive) {
    TSectionScope scope(archive, u"ActorMap");
    if (archive.IsStoring()) {
        for (const auto& [id, actor] : actors_) {
            if (!IsSavedId(id)) continue;
            archive.WriteS16(id);
            archive.WriteU8(actor.Voice ? 1 : 0);
            archive.WriteS16(actor.VoiceVolume);
        }
        archive.WriteS16(kEndOfMap);
        return;
    }
    struct Voice {
        int32_t id;
        bool on;
        int32_t volume;
    };
    std::vector<Voice> loaded;
    for (int id = archive.ReadS16(); id >= 0; id = archive.ReadS16()) {
        const bool on = archive.ReadU8() != 0;
        const int32_t volume = archive.ReadS16();
        loaded.push_back({id, on, volume});
    }
    for (const Voice& voice : loaded) {
        TActor& target = FindOrAdd(voice.id);
        target.Voice = voice.on;
        target.VoiceVolume = voice.volume;
    }
}
