/*
 * Checks the bank that loads SPD definitions and owns them, keyed by exact name and optionally by
 * an id. A repeated load returns the existing entry, holds delay its release, and a file that
 * cannot be loaded still leaves an empty entry marked as failed. Callers therefore get a usable
 * pointer either way and must ask IsFailed to learn the outcome.
 */
#include "game/ui/local_spd_bank.h"

#include <gtest/gtest.h>

#include "tests/game/ui/spd_bank_fixture.h"

namespace {

using LocalSpdBankTest = SpdBankFixture;

TEST_F(LocalSpdBankTest, TheSameNameTwiceGivesOneEntry) {
    LocalSpdBank bank;
    TSpdData* first = bank.Load(u"digits.spd", 7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetAnimationCount(), 16u);
    // The name is looked up first, so the same pointer comes back and the new id 9 is ignored.
    EXPECT_EQ(bank.Load(u"digits.spd", 9), first);
    EXPECT_EQ(bank.GetCount(), 1);
    // Not reloaded, and the id it was loaded with stays.
    EXPECT_EQ(bank.FindById(7), first);
    EXPECT_EQ(bank.FindById(9), nullptr);
    EXPECT_EQ(bank.FindByName(u"digits.spd"), first);
    // Names are compared with case, so this spelling finds nothing.
    EXPECT_EQ(bank.FindByName(u"DIGITS.spd"), nullptr);
}

TEST_F(LocalSpdBankTest, AHeldEntrySurvivesOneReleaseAndGoesWithTheSecond) {
    LocalSpdBank bank;
    bank.Load(u"digits.spd", 3);
    // The result is the number of extra holds, not counting the load itself. The first release
    // uses up that hold and the second removes the entry; an unknown id gives -1.
    EXPECT_EQ(bank.HoldById(3), 1);
    EXPECT_EQ(bank.HoldById(4), -1);
    bank.ReleaseById(3);
    EXPECT_NE(bank.FindById(3), nullptr);
    bank.ReleaseById(3);
    EXPECT_EQ(bank.FindById(3), nullptr);
    EXPECT_EQ(bank.GetCount(), 0);

    // By data and by name alike; a release that matches nothing changes nothing.
    TSpdData* data = bank.Load(u"digits.spd", -1);
    bank.ReleaseByName(u"other.spd");
    EXPECT_EQ(bank.GetCount(), 1);
    bank.ReleaseByData(data);
    EXPECT_EQ(bank.GetCount(), 0);
    // Add takes over an object built by the caller, so an entry needs no file behind it.
    bank.Add(u"made", std::make_unique<TSpdData>(), 5);
    bank.ReleaseByName(u"made");
    EXPECT_EQ(bank.GetCount(), 0);
}

TEST_F(LocalSpdBankTest, PositionsOutsideTheListGiveNull) {
    LocalSpdBank bank;
    bank.Load(u"digits.spd", -1);
    EXPECT_NE(bank.GetByIndex(0), nullptr);
    EXPECT_EQ(bank.GetByIndex(-1), nullptr);
    EXPECT_EQ(bank.GetByIndex(1), nullptr);
}

TEST_F(LocalSpdBankTest, TheFolderPrefixesThePathButNotTheName) {
    LocalSpdBank inFolder;
    inFolder.SetFolder(u"gd/sys");
    TSpdData* data = inFolder.Load(u"w_save.spd", -1);
    ASSERT_NE(data, nullptr);
    // The entry is known by its bare name, although the file was read from gd/sys/w_save.spd.
    EXPECT_FALSE(inFolder.IsFailed(data));
    EXPECT_EQ(data->GetAnimationCount(), 16u);
    EXPECT_EQ(inFolder.FindByName(u"w_save.spd"), data);

    // Without a folder the name is the path: there is no w_save.spd at the top.
    LocalSpdBank plain;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(plain.IsFailed(plain.Load(u"w_save.spd", -1)));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("w_save.spd"), std::string::npos);
}

TEST_F(LocalSpdBankTest, AFailedLoadKeepsAnEmptyEntryIsLoggedOnceAndFailsTheList) {
    LocalSpdBank bank;
    // LoadList reads names until the null pointer, so each list must end with one.
    const char16_t* names[] = {u"digits.spd", u"missing.spd", nullptr};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bank.LoadList(names));
    // Asked again: the entry is there, not tried again, still a failure.
    EXPECT_FALSE(bank.LoadList(names));
    const std::string log = testing::internal::GetCapturedStderr();
    // Equal first and last positions mean the name was logged at most once over both calls; the
    // next check rules out that it was not logged at all.
    EXPECT_EQ(log.find("missing.spd"), log.rfind("missing.spd"));
    EXPECT_NE(log.find("missing.spd"), std::string::npos);

    ASSERT_EQ(bank.GetCount(), 2);
    TSpdData* empty = bank.GetByIndex(1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetAnimationCount(), 0u);
    EXPECT_TRUE(bank.IsFailed(empty));
    EXPECT_EQ(bank.Load(u"missing.spd", -1), empty);

    // The result covers just the names in this list, so the failed entry still in the bank does
    // not spoil it.
    const char16_t* good[] = {u"digits.spd", nullptr};
    EXPECT_TRUE(bank.LoadList(good));
}

}  // namespace
