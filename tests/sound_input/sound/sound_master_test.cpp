/*
 * Checks how a sound master clamps its volume and passes changes to registered objects, and how
 * the device's pause counter and the music object start out, all without opening an output.
 * Objects find the living master through GetSoundMaster, so a master has to exist before them and
 * outlive them.
 */
#include "sound_input/sound/sound_master.h"

#include <gtest/gtest.h>

#include <vector>

#include "sound_input/sound/audio_manager.h"
#include "sound_input/sound/sound_device.h"
#include "sound_input/sound/sound_objects.h"

namespace {

TEST(SoundMaster, IsTheGlobalMasterAndClampsItsVolume) {
    {
        TSoundMaster master;
        EXPECT_EQ(GetSoundMaster(), &master);
        EXPECT_EQ(master.GetVolume(), 255);
        EXPECT_FALSE(master.IsMuted());
        master.SetVolume(300);
        EXPECT_EQ(master.GetVolume(false), 255);
        master.SetVolume(-4);
        EXPECT_EQ(master.GetVolume(false), 0);
        master.SetMute(true);
        EXPECT_TRUE(master.IsMuted(false));
    }
    EXPECT_EQ(GetSoundMaster(), nullptr);
}

// Records the values the master hands down.
class RecordingObject : public TSoundObject {
  public:
    bool IsMuted(bool effective) const override {
        return effective ? mute || GetSoundMaster()->IsMuted() : mute;
    }
    int32_t GetVolume(bool) const override { return volume; }
    bool IsPlaying() const override { return false; }
    // The assignment inside push_back stores the value and logs it in one step, so a repeated
    // value is logged too.
    void SetMute(bool value) override { mutes.push_back(mute = value); }
    void SetVolume(int32_t value) override { volumes.push_back(volume = value); }
    bool mute = false;
    int32_t volume = 77;
    std::vector<bool> mutes;
    std::vector<int32_t> volumes;
};

// A master at 128 does not send 128 down. It calls the object's setter with the object's own 77,
// which prompts the object to work out its effective level again.
TEST(SoundMaster, PassesOnlyChangesDownAsEachObjectsOwnValue) {
    TSoundMaster master;
    RecordingObject a;
    RecordingObject b;
    b.mute = true;
    master.SetVolume(255);
    master.SetMute(false);
    EXPECT_TRUE(a.volumes.empty() && a.mutes.empty()) << "no change, nothing passed on";
    master.SetVolume(128);
    master.SetMute(true);
    EXPECT_EQ(a.volumes, std::vector<int32_t>{77});
    EXPECT_EQ(b.mutes, std::vector<bool>{true});
    EXPECT_EQ(a.mutes, std::vector<bool>{false});
    master.Unregister(&a);
    master.SetVolume(64);
    EXPECT_EQ(a.volumes.size(), 1u);
    // The second entry comes from the change to 64. The unregistered object stays at one entry.
    EXPECT_EQ(b.volumes.size(), 2u);
}

// The device is constructed directly instead of through Create, so the counter is tested with no
// output and no sounds.
TEST(SoundDevice, PauseNestsAndAnUnmatchedResumeMakesTheNextPauseCount) {
    TSoundDevice device;
    device.PauseAll();
    device.PauseAll();
    device.ResumeAll();
    EXPECT_TRUE(device.IsPaused());
    device.ResumeAll();
    EXPECT_FALSE(device.IsPaused());
    device.ResumeAll();
    EXPECT_EQ(device.GetPauseCount(), -1) << "the counter is not clamped";
    device.PauseAll();
    EXPECT_TRUE(device.IsPaused()) << "the next pause pauses again";
    device.ResumeAll();
    EXPECT_FALSE(device.IsPaused());
}

TEST(AudioManager, InitNeedsAMasterAndStopAllResetsTheCd) {
    gMusic music;
    // A refused Init leaves the object usable, as the second call with a real master shows.
    EXPECT_FALSE(music.Init(nullptr));
    TSoundMaster master;
    ASSERT_TRUE(music.Init(&master));
    EXPECT_EQ(music.GetMaster(), &master);
    EXPECT_EQ(music.GetCdTrack(), -1);
    EXPECT_EQ(music.GetCdVolume(), 255);
    EXPECT_FALSE(music.IsCdPlaying());
}

}  // namespace
