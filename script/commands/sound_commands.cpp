// The sound and movie commands: sound effects (0x1601-0x1605), the voice (0x1620-0x1623), the music
// and CD audio (0x1681-0x1685, 0x1691-0x1693) and movies (0x16A0-0x16A2), and the voice procedure
// that "#voice" and "#act.voice" share.
//
// They act on the audio manager: effect channels 0-254 and the voice channel, which the commands
// and the Dwarfs address as channel 255, the music player and the CD player; and on the stage's
// movie player. A fade runs as the fade Dwarf of its channel (or of the music) in gCore's list, a
// wait as gCore's sound or movie wait. A sound that cannot be opened is a warning naming it; the
// script goes on. No command writes $RESULT. Arguments come off the stack last first.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/pictures/file_manager.h"
#include "graphics/stage/graphic_layer_manager.h"
#include "graphics/stage/movie_player.h"
#include "platform/text/text.h"
#include "script/commands/script_commands.h"
#include "script/engine/dwarf.h"
#include "script/engine/engine_core.h"
#include "script/engine/engine_settings.h"
#include "script/engine/game_state_core.h"
#include "script/messages/message_window.h"
#include "script/state/actor_map.h"
#include "script/ui/text_output.h"
#include "script/ui/timed_dwarfs.h"
#include "script/vm/script_thread.h"
#include "sound_input/sound/audio_manager.h"
#include "sound_input/sound/volume_table.h"

namespace {

// The sound flags of the play, stop and volume commands.
constexpr int32_t kFlagLoop = 0x1;
// The request goes to the fade Dwarf (which holds the thread when 0x4 is set too).
constexpr int32_t kFlagFade = 0x2;
// Effects and voice: nothing when the channel already plays a sound of that name.
constexpr int32_t kFlagKeepSameName = 0x8;
// Voice: the voice's name is not written into the message window.
constexpr int32_t kFlagNoVoiceMark = 0x10;

// Warnings: a sound, voice, music or movie that cannot be opened.
constexpr int32_t kWarningSe = 0x1007;
constexpr int32_t kWarningVoice = 0x1008;
constexpr int32_t kWarningBgm = 0x1009;
constexpr int32_t kWarningMovie = 0x100A;

// The channels a command may name: the effects and, as 255, the voice.
constexpr int32_t kLastChannel = 255;
// The size the movie player draws at until the script sets one.
constexpr int32_t kMovieWidth = 320;
constexpr int32_t kMovieHeight = 240;

gCore& Core(Thread& thread) {
    return *static_cast<gCore*>(thread.Host());
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    return platform::WideICompare(a, b) == 0;
}

bool Loops(int32_t flags) {
    return (flags & kFlagLoop) != 0;
}

bool Fades(int32_t flags) {
    return (flags & kFlagFade) != 0;
}

// Whether the script passed between min and max arguments; compiled scripts always do, and a
// command given another count does nothing rather than read the frame below its arguments.
bool ArgsWithin(Thread& thread, int32_t min, int32_t max) {
    const int32_t argc = thread.ArgCount();
    return argc >= min && argc <= max;
}

// The optional trailing flags and time of the play, stop and volume commands, after `fixed`
// arguments. A time not given is the fade Dwarf's DefTime.
struct TFadeArgs {
    int32_t flags = 0;
    bool hasTime = false;
    int32_t time = 0;
    int32_t TimeOr(int32_t defTime) const { return hasTime ? time : defTime; }
};

TFadeArgs PopFadeArgs(Thread& thread, int32_t fixed) {
    const int32_t argc = thread.ArgCount();
    TFadeArgs args;
    args.hasTime = argc >= fixed + 2;
    if (args.hasTime) args.time = thread.PopIntArg();
    if (argc >= fixed + 1) args.flags = thread.PopIntArg();
    return args;
}

// ---- sound effects ----

// A channel a command names (0-255) with its fade; false for any other number, or while the audio
// manager or gCore has none.
struct TSeTarget {
    gSe* channel = nullptr;
    SeFadeDwarf* fade = nullptr;
};

bool FindSeTarget(Thread& thread, int32_t number, TSeTarget& target) {
    if (number < 0 || number > kLastChannel) return false;
    gMusic* music = GetMusic();
    if (music == nullptr) return false;
    target.channel = music->GetSeChannel(number);
    target.fade = Core(thread).GetSeFadeDwarf(number);
    return target.channel != nullptr && target.fade != nullptr;
}

// A running fade of the channel or the music is brought to its end before a new request.
void FinishRunningFade(Dwarf& fade) {
    if (!fade.Finished()) fade.Finish();
}

// The stop of 0x1602 and 0x1682: at once, or with the fade flag a fade-out that stops the sound at
// its end.
template <typename Sound>
void StopOrFadeOut(Thread& thread, Sound& sound, TSoundFadeDwarf& fade, const TFadeArgs& args) {
    FinishRunningFade(fade);
    if (!Fades(args.flags)) {
        sound.Stop();
        return;
    }
    fade.FadeOut(&thread, args.flags, args.TimeOr(fade.GetDefTime()));
    Core(thread).AddDwarf(&fade);
}

// The volume of 0x1603 and 0x1683: at once, or with the fade flag a fade to it.
void SetVolumeOrFadeTo(Thread& thread, TSoundObject& sound, TSoundFadeDwarf& fade, int32_t volume,
                       const TFadeArgs& args) {
    FinishRunningFade(fade);
    if (!Fades(args.flags)) {
        sound.SetVolume(volume);
        return;
    }
    fade.FadeTo(&thread, volume, args.flags, args.TimeOr(fade.GetDefTime()));
    Core(thread).AddDwarf(&fade);
}

// The fade-in of 0x1601 and 0x1681: the fade starts the named sound from silence.
void FadeIn(Thread& thread, TSoundFadeDwarf& fade, std::u16string_view name, const TFadeArgs& args) {
    fade.FadeIn(&thread, name, args.flags, args.TimeOr(fade.GetDefTime()));
    Core(thread).AddDwarf(&fade);
}

// 0x1601 channel, name, [flags=0], [time=DefTime] ("#se.play").
void PlaySe(Thread& thread) {
    if (!ArgsWithin(thread, 2, 4)) return;
    const TFadeArgs args = PopFadeArgs(thread, 2);
    const std::u16string name = thread.PopStringArg();
    TSeTarget target;
    if (!FindSeTarget(thread, thread.PopIntArg(), target)) return;

    FinishRunningFade(*target.fade);
    gSe& channel = *target.channel;
    if ((args.flags & kFlagKeepSameName) != 0 && channel.IsPlaying() && SameName(channel.GetName(), name))
        return;
    if (Fades(args.flags)) {
        FadeIn(thread, *target.fade, name, args);
        return;
    }
    if (!channel.SetName(name, true)) {
        Core(thread).Warning(kWarningSe, name);
        return;
    }
    channel.Play(Loops(args.flags));
}

// 0x1602 channel, [flags=0], [time=DefTime]: stops the channel, or fades it out and then stops it.
void StopSe(Thread& thread) {
    if (!ArgsWithin(thread, 1, 3)) return;
    const TFadeArgs args = PopFadeArgs(thread, 1);
    TSeTarget target;
    if (FindSeTarget(thread, thread.PopIntArg(), target))
        StopOrFadeOut(thread, *target.channel, *target.fade, args);
}

// 0x1603 channel, volume, [flags=0], [time=DefTime]: the channel's volume at once, or a fade to it.
void SetSeVolume(Thread& thread) {
    if (!ArgsWithin(thread, 2, 4)) return;
    const TFadeArgs args = PopFadeArgs(thread, 2);
    const int32_t volume = thread.PopIntArg();
    TSeTarget target;
    if (FindSeTarget(thread, thread.PopIntArg(), target))
        SetVolumeOrFadeTo(thread, *target.channel, *target.fade, volume, args);
}

// 0x1604 channel, time: the channel's default fade time.
void SetSeDefTime(Thread& thread) {
    if (!ArgsWithin(thread, 2, 2)) return;
    const int32_t time = thread.PopIntArg();
    TSeTarget target;
    if (FindSeTarget(thread, thread.PopIntArg(), target)) target.fade->SetDefTime(time);
}

// Holds the thread until the sound of the type (channel `arg` for effects) has stopped.
void WaitForSound(Thread& thread, int32_t type, int32_t arg) {
    gCore& core = Core(thread);
    SoundWaitDwarf* wait = core.GetSoundWaitDwarf();
    if (wait == nullptr) return;
    wait->Start(&thread, type, arg);
    core.AddDwarf(wait);
}

// 0x1605 channel.
void WaitSe(Thread& thread) {
    if (!ArgsWithin(thread, 1, 1)) return;
    const int32_t channel = thread.PopIntArg();
    if (channel < 0 || channel > kLastChannel) return;
    WaitForSound(thread, SoundWaitDwarf::kTypeSe, channel);
}

// ---- voice ----

// 0x1620 name, [flags=0] ("#voice"): the voice of the current speaker.
void PlayVoice(Thread& thread) {
    if (!ArgsWithin(thread, 1, 2)) return;
    const int32_t flags = thread.ArgCount() == 2 ? thread.PopIntArg() : 0;
    const std::u16string name = thread.PopStringArg();
    if (!PlaySpeakerVoice(thread, -1, name, flags)) Core(thread).Warning(kWarningVoice, name);
}

// 0x1621.
void WaitVoice(Thread& thread) {
    WaitForSound(thread, SoundWaitDwarf::kTypeVoice, 0);
}

// 0x1622 / 0x1623: whether the click that ends a click wait also stops the voice.
template <bool Stop>
void SetClickStopsVoice(Thread& thread) {
    if (ClickDwarf* click = Core(thread).GetClickDwarf()) click->SetStopVoice(Stop);
}

// ---- music ----

// The music player and its fade; false while the audio manager or gCore has none.
struct TBgmTarget {
    gBgm* player = nullptr;
    BgmFadeDwarf* fade = nullptr;
};

bool FindBgmTarget(Thread& thread, TBgmTarget& target) {
    gMusic* music = GetMusic();
    if (music == nullptr) return false;
    target.player = &music->GetBgm();
    target.fade = Core(thread).GetBgmFadeDwarf();
    return target.fade != nullptr;
}

// 0x1681 name, [flags=0], [time=DefTime] ("#bgm.play"). The music already playing goes on as it is,
// whatever the flags.
void PlayBgm(Thread& thread) {
    if (!ArgsWithin(thread, 1, 3)) return;
    const TFadeArgs args = PopFadeArgs(thread, 1);
    const std::u16string name = thread.PopStringArg();
    TBgmTarget target;
    if (!FindBgmTarget(thread, target)) return;

    FinishRunningFade(*target.fade);
    gBgm& player = *target.player;
    if (player.IsPlaying() && SameName(player.GetName(), name)) return;
    if (Fades(args.flags)) {
        FadeIn(thread, *target.fade, name, args);
        return;
    }
    if (!player.Open(name)) {
        Core(thread).Warning(kWarningBgm, name);
        return;
    }
    player.Play(Loops(args.flags));
}

// 0x1682 [flags=0], [time=DefTime]: stops the music, or fades it out and then stops it.
void StopBgm(Thread& thread) {
    if (!ArgsWithin(thread, 0, 2)) return;
    const TFadeArgs args = PopFadeArgs(thread, 0);
    TBgmTarget target;
    if (FindBgmTarget(thread, target)) StopOrFadeOut(thread, *target.player, *target.fade, args);
}

// 0x1683 volume, [flags=0], [time=DefTime]: the music's volume at once, or a fade to it.
void SetBgmVolume(Thread& thread) {
    if (!ArgsWithin(thread, 1, 3)) return;
    const TFadeArgs args = PopFadeArgs(thread, 1);
    const int32_t volume = thread.PopIntArg();
    TBgmTarget target;
    if (FindBgmTarget(thread, target)) SetVolumeOrFadeTo(thread, *target.player, *target.fade, volume, args);
}

// 0x1684 time: the music fade's default time.
void SetBgmDefTime(Thread& thread) {
    if (!ArgsWithin(thread, 1, 1)) return;
    if (BgmFadeDwarf* fade = Core(thread).GetBgmFadeDwarf()) fade->SetDefTime(thread.PopIntArg());
}

// 0x1685.
void WaitBgm(Thread& thread) {
    WaitForSound(thread, SoundWaitDwarf::kTypeMusic, 0);
}

// ---- CD audio ----

gCd* Cd() {
    gMusic* music = GetMusic();
    return music ? &music->GetCd() : nullptr;
}

// 0x1691 track, [loop=0]: plays the one track (looping with bit 0) unless it already plays. A
// machine without a drive plays nothing and says nothing.
void PlayCd(Thread& thread) {
    if (!ArgsWithin(thread, 1, 2)) return;
    const int32_t loop = thread.ArgCount() == 2 ? thread.PopIntArg() : 0;
    const int32_t track = thread.PopIntArg();
    gCd* cd = Cd();
    if (cd == nullptr || (cd->IsPlaying() && cd->GetTrack() == track)) return;
    cd->Play(track, (loop & 1) != 0);
}

// 0x1692.
void StopCd(Thread& /*thread*/) {
    if (gCd* cd = Cd()) cd->Stop();
}

// 0x1693 volume: kept and saved; the device is never told.
void SetCdVolume(Thread& thread) {
    if (!ArgsWithin(thread, 1, 1)) return;
    const int32_t volume = thread.PopIntArg();
    if (gCd* cd = Cd()) cd->SetVolume(volume);
}

// ---- movies ----

TMoviePlayer* MoviePlayer() {
    TEngineCore* engine = GetEngineCore();
    gGraphic* stage = engine ? engine->GetGraphic() : nullptr;
    return stage ? &stage->GetMoviePlayer() : nullptr;
}

// 0x16A0 name, [flags=0] ("#media.play"): the movie plays at the music's volume and the movie wait
// starts: flag bit 0 lets the script run on, bit 1 lets a click end the movie. A movie that cannot
// be opened is a warning naming the path it was looked for at; the wait then ends at once.
void PlayMovie(Thread& thread) {
    if (!ArgsWithin(thread, 1, 2)) return;
    const int32_t flags = thread.ArgCount() == 2 ? thread.PopIntArg() : 0;
    const std::u16string name = thread.PopStringArg();
    TMoviePlayer* player = MoviePlayer();
    if (player == nullptr) return;

    TFileManager* files = GetFileManager();
    const std::u16string path = files ? files->Resolve(name) : name;
    if (player->Open(path) == 0) Core(thread).Warning(kWarningMovie, path);
    const TEngineSettings* settings = GetEngineSettings();
    player->SetVolume(AttenuationOfVolume(settings ? settings->status.bgmVolume : 255));
    player->Play();
    if (MediaDwarf* wait = Core(thread).GetMediaDwarf()) {
        wait->Start(&thread, flags);
        Core(thread).AddDwarf(wait);
    }
}

// 0x16A1: the movie stops and is closed, so that its picture leaves the screen and a wait for it
// ends (a movie only stopped would stay on the screen with its wait running, and nothing could take
// it away).
void StopMovie(Thread& /*thread*/) {
    if (TMoviePlayer* player = MoviePlayer()) player->Close();
}

// 0x16A2 x, y, [w=current width], [h=current height]: where the movie is drawn. The player draws
// 320 x 240 until a size is set.
void SetMovieRect(Thread& thread) {
    if (!ArgsWithin(thread, 2, 4)) return;
    TMoviePlayer* player = MoviePlayer();
    if (player == nullptr) return;
    const int32_t argc = thread.ArgCount();
    const TPoint size = player->GetSize();
    int32_t height = size.y == -1 ? kMovieHeight : size.y;
    int32_t width = size.x == -1 ? kMovieWidth : size.x;
    if (argc == 4) height = thread.PopIntArg();
    if (argc >= 3) width = thread.PopIntArg();
    const int32_t y = thread.PopIntArg();
    const int32_t x = thread.PopIntArg();
    player->SetRect(x, y, width, height);
}

}  // namespace

bool PlaySpeakerVoice(Thread& thread, int32_t speaker, std::u16string_view name, int32_t flags) {
    gCore& core = Core(thread);
    const TActor& actor = core.GetActorRecord(speaker);
    if (!actor.Voice) return true;
    gMusic* music = GetMusic();
    gSe* voice = music ? music->GetVoiceChannel() : nullptr;
    if ((flags & kFlagKeepSameName) != 0 && voice != nullptr && voice->IsPlaying() &&
        SameName(voice->GetName(), name))
        return true;
    if ((flags & kFlagNoVoiceMark) == 0) {
        TEngineCore* engine = GetEngineCore();
        if (gDocFrame* window = engine ? engine->GetCurrentDocFrame() : nullptr) window->WriteVoice(name);
    }
    if (voice == nullptr || !voice->SetName(name, true)) return false;
    voice->SetVolume(actor.VoiceVolume);
    voice->Play(Loops(flags));
    return true;
}

void InstallSoundCommands(TCommandTable& table) {
    table.Set(0x1601, PlaySe);
    table.Set(0x1602, StopSe);
    table.Set(0x1603, SetSeVolume);
    table.Set(0x1604, SetSeDefTime);
    table.Set(0x1605, WaitSe);

    table.Set(0x1620, PlayVoice);
    table.Set(0x1621, WaitVoice);
    table.Set(0x1622, SetClickStopsVoice<true>);
    table.Set(0x1623, SetClickStopsVoice<false>);

    table.Set(0x1681, PlayBgm);
    table.Set(0x1682, StopBgm);
    table.Set(0x1683, SetBgmVolume);
    table.Set(0x1684, SetBgmDefTime);
    table.Set(0x1685, WaitBgm);
    table.Set(0x1691, PlayCd);
    table.Set(0x1692, StopCd);
    table.Set(0x1693, SetCdVolume);

    table.Set(0x16A0, PlayMovie);
    table.Set(0x16A1, StopMovie);
    table.Set(0x16A2, SetMovieRect);
}
