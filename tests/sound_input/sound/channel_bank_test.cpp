/*
 * Checks a bank that keeps sound channels under integer ids: how ids are given out, what survives
 * a failed load, and how mute and volume combine. A channel plays with its own values together
 * with those of the bank, or of the bank's parent when it has one. The last flag of GetVolume and
 * IsMuted by id chooses between the channel's own value and the combined one. Loading with true
 * needs the file to exist, while false only records the name.
 */
#include "sound_input/sound/channel_bank.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/sound_object_fixture.h"

namespace {

class ChannelBankTest : public fixtures::SoundObjectTest {};

TEST_F(ChannelBankTest, AddTakesTheFirstFreeIdFromTheNextId) {
    TChannelBank bank;
    ASSERT_EQ(bank.Set(1000), 1000);
    ASSERT_EQ(bank.Set(1001), 1001);
    EXPECT_EQ(bank.Add(u"a.wav", false), 1002);
    EXPECT_EQ(bank.GetNextId(), 1003);
    ASSERT_EQ(bank.Set(1004), 1004);
    EXPECT_EQ(bank.Add(u"b.wav", false), 1003) << "the next Add tries 1003 first";
    // After b.wav took 1003, the channel that Set put at 1004 is in the way, so the search goes on
    // to 1005.
    EXPECT_EQ(bank.Add(u"c.wav", false), 1005);
    EXPECT_EQ(bank.GetChannel(1003)->GetName(), u"b.wav");

    // A channel that cannot be loaded is not added and leaves the next id alone.
    EXPECT_EQ(bank.Add(u"missing.wav", true), -1);
    EXPECT_EQ(bank.GetNextId(), 1006);
    EXPECT_EQ(bank.Size(), 6u);
}

TEST_F(ChannelBankTest, LoadKeepsTheOldChannelWhenTheNewOneFails) {
    WriteSound("se.wav");
    TChannelBank bank;
    ASSERT_EQ(bank.Load(5, u"se.wav", true), 5);
    // Compared by address: the failed Load must leave the same object in the bank, not a copy with
    // the same name.
    const TSoundChannel* old = bank.GetChannel(5);
    EXPECT_EQ(bank.Load(5, u"missing.wav", true), -1);
    EXPECT_EQ(bank.GetChannel(5), old);
    EXPECT_EQ(old->GetName(), u"se.wav");
    EXPECT_NE(old->GetSound(), nullptr);

    EXPECT_EQ(bank.Load(5, u"other.wav", false), 5) << "without loading the name alone is enough";
    EXPECT_EQ(bank.GetChannel(5)->GetName(), u"other.wav");
    EXPECT_EQ(bank.Set(5), 5);
    EXPECT_EQ(bank.GetChannel(5)->GetName(), u"") << "Set puts an empty channel in its place";
}

TEST_F(ChannelBankTest, MutingTheBankLeavesALoopSoundingAndSuppressesItsNextPlay) {
    WriteSound("loop.wav");
    TChannelBank bank;
    ASSERT_EQ(bank.Load(0, u"loop.wav", true), 0);
    ASSERT_TRUE(bank.Play(0, true));
    bank.SetMute(true);
    EXPECT_TRUE(bank.GetChannel(0)->IsPlaying()) << "the loop keeps sounding";
    EXPECT_TRUE(bank.IsMuted(0, true));
    EXPECT_FALSE(bank.IsMuted(0, false));

    // The loop is still sounding, so without this the next checks could not tell a suppressed play
    // from it.
    bank.StopAll();
    EXPECT_FALSE(bank.AnyPlaying());
    EXPECT_TRUE(bank.Play(0, true)) << "a suppressed play answers true";
    EXPECT_FALSE(bank.AnyPlaying());
    // The state records what was asked for and AnyPlaying what sounds, so the two differ after a
    // suppressed play.
    EXPECT_EQ(bank.GetChannel(0)->GetState(), kSoundPlaying);

    // Lowering the bank's volume reaches a playing effect only at its next play.
    bank.SetMute(false);
    ASSERT_TRUE(bank.Play(0, -10000, true));
    bank.SetVolume(128);
    EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{0});
    ASSERT_TRUE(bank.Play(0, true));
    // Two entries sound now, and the one that began at 0 has been brought down with the new one.
    EXPECT_EQ(PlayingVolumes(), (std::vector<int32_t>{-898, -898}));
    // A play without a pan keeps the one given to the earlier play.
    EXPECT_EQ(bank.GetChannel(0)->GetPan(), -10000);
}

TEST_F(ChannelBankTest, ABankWithAParentUsesTheParentsValues) {
    WriteSound("se.wav");
    auto effects = std::make_unique<TChannelBank>();
    TChannelBank system;
    system.SetVolume(200);  // its own value, unused once it has a parent
    system.SetParent(effects.get());
    effects->SetVolume(128);
    ASSERT_EQ(system.Load(1, u"se.wav", true), 1);
    EXPECT_EQ(system.GetVolume(true), 128);
    EXPECT_EQ(system.GetVolume(1, true), 128);

    system.SetMute(true);  // goes to the parent
    EXPECT_TRUE(effects->IsMuted(false));
    EXPECT_TRUE(system.IsMuted(1, true));
    EXPECT_TRUE(system.Play(1, false));
    EXPECT_FALSE(system.AnyPlaying());
    system.SetMute(false);
    ASSERT_TRUE(system.Play(1, false));
    EXPECT_EQ(PlayingVolumes(), std::vector<int32_t>{-898});

    // A parent that goes first leaves its children on their own values.
    effects.reset();
    EXPECT_EQ(system.GetParent(), nullptr);
    EXPECT_EQ(system.GetVolume(true), 200);

    TChannelBank other;
    {
        TChannelBank moved;
        moved.SetParent(&other);
        // Changing parents must also leave the first one's list, or the SetMute below would reach
        // a destroyed bank.
        moved.SetParent(&system);
    }
    other.SetMute(true);  // reaches its children: the bank that moved on and went is none of them
    EXPECT_FALSE(system.IsMuted(true));

    system.SetParent(&other);
    system.Reset();
    EXPECT_EQ(system.GetParent(), nullptr);
    EXPECT_EQ(system.Size(), 0u);
}

TEST_F(ChannelBankTest, LookupsAndForwardingByIdAndName) {
    WriteSound("a.wav");
    TChannelBank bank;
    ASSERT_EQ(bank.Load(7, u"a.wav", true), 7);
    ASSERT_EQ(bank.Load(8, u"a.wav", false), 8);
    // Both channels bear this name, so the check accepts either.
    EXPECT_NE(bank.FindByName(u"a.wav"), nullptr);
    EXPECT_EQ(bank.FindByName(u"A.wav"), nullptr) << "names compare exactly";
    bank.SetVolume(7, 64);
    EXPECT_EQ(bank.GetVolume(7, false), 64);
    bank.SetMute(8, true);
    EXPECT_TRUE(bank.IsMuted(8, false));

    // An id without a channel does nothing.
    EXPECT_EQ(bank.GetChannel(99), nullptr);
    EXPECT_FALSE(bank.Play(99, false));
    EXPECT_EQ(bank.GetVolume(99, true), 0);
    EXPECT_FALSE(bank.IsMuted(99, true));
    bank.Stop(99);
    bank.Release(99);

    ASSERT_TRUE(bank.Play(7, false));
    bank.Stop(7);
    EXPECT_EQ(bank.GetChannel(7)->GetState(), kSoundStopped);
    bank.Release(7);
    // Release empties the channel but keeps its id, while Delete removes the entry; only channel 8
    // remains at the end.
    EXPECT_EQ(bank.GetChannel(7)->GetName(), u"");
    bank.Delete(7);
    EXPECT_EQ(bank.GetChannel(7), nullptr);
    EXPECT_EQ(bank.Size(), 1u);
}

}  // namespace
