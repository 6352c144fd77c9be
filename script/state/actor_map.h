#pragma once
// The speakers (actors) of the messages. Each speaker id has one record, made with its defaults on
// first use and kept while the program runs: its name and colour for the message window, the
// window its name goes to, and whether and how loud its voice plays.
//
// Saved forms (state archive), each a section "ActorMap" of records ended by an ID of -1:
//   game save:   ID (signed 16-bit), then section "Actor": Flag (packed bool), Color, Name,
//                FrameNo (signed 16-bit).
//   common save: ID (signed 16-bit), Voice (byte 0/1), VoiceVolume (signed 16-bit).
// Loading either form finds or adds each id's record and overwrites only that form's fields; the
// records are applied once the whole map was read, so a damaged archive changes no speaker.
// Storing skips ids outside 0-32767.

#include <cstdint>
#include <map>
#include <string>

class TStateArchive;

struct TActor {
    // Set when a colour was given: writing the name then colours the message window.
    bool Flag = false;
    uint32_t Color = 0xFF000000;
    // The message window the name is written in; -1 for the current one.
    int32_t FrameNo = -1;
    bool Voice = true;
    // 0-255.
    int32_t VoiceVolume = 255;
    std::u16string Name;
};

class ActorMap {
  public:
    // Only these ids survive saving (they are stored as signed 16-bit values and a negative one
    // ends a stored map).
    static constexpr int32_t kMaxSavedId = 32767;

    // The id's record, made with the defaults when absent.
    TActor& FindOrAdd(int32_t id) { return actors_[id]; }
    const std::map<int32_t, TActor>& Actors() const { return actors_; }

    // The game-save form (names, colours, windows).
    void SerializeGame(TStateArchive& archive);
    // The common-save form (voice on/off and volume).
    void SerializeCommon(TStateArchive& archive);

  private:
    std::map<int32_t, TActor> actors_;
};
