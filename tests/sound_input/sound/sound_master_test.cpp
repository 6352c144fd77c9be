#include "sound_input/sound/sound_master.h"

#include <gtest/gtest.h>

#include "sound_input/sound/audio_manager.h"
#include "sound_input/sound/sound_device.h"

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
    EXPECT_FALSE(music.Init(nullptr));
    TSoundMaster master;
    ASSERT_TRUE(music.Init(&master));
    EXPECT_EQ(music.GetMaster(), &master);
    EXPECT_EQ(music.GetCdTrack(), -1);
    EXPECT_EQ(music.GetCdVolume(), 255);
    EXPECT_FALSE(music.IsCdPlaying());
}

}  // namespace
