/*
 * Checks how an error's code and argument become its message, using a table of texts that is
 * installed for the whole program. Because the table is shared, the fixture installs the engine's
 * before each of its tests and takes it out afterwards, and the test without the fixture clears
 * its own. The last test catches what the throwing helpers raise and looks at code, argument and
 * message.
 */
#include "foundation/core/exceptions.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/text/text.h"

namespace {

class ErrorTexts : public ::testing::Test {
  protected:
    void SetUp() override { InstallErrorTexts(kEngineErrorTexts); }
    void TearDown() override { InstallErrorTexts(nullptr); }
};

std::string Message(int32_t code, std::u16string argument) {
    TError error(code, std::move(argument));
    return platform::Utf16ToUtf8(error.GetMessage());
}

TEST_F(ErrorTexts, Messages) {
    struct Case {
        int32_t code;
        std::u16string argument;
        std::u16string want;
    };
    const std::u16string resources = u"システムのリソースが不足しています。";
    // The code is shown in lowercase hex. A row with a place for the argument puts it in, and a
    // row without one drops it, as 0x1001 does with "ignored".
    const Case cases[] = {
        {0x1008, u"main", u"error 1008: スレッド\"main\"の読み込みに失敗しました"},
        {0x100b, u"data\\main.q8m", u"error 100b: メモリマップファイル\"data\\main.q8m\"に問題があります"},
        {0x1013, u"x", u"error 1013: x"},
        {0x1013, u"", u"error 1013: "},
        {0x100a, u"", u"error 100a: メモリアクセスエラー"},
        {0x1001, u"ignored", u"error 1001: 未実装のコマンドが実行されました"},
        {0x2001, u"", u"error 2001: " + resources},
        {0x2002, u"", u"error 2002: " + resources},
        {0x2003, u"", u"error 2003: " + resources},
        {0x2004, u"", u"error 2004: " + resources},
        // An argument is shown as text even when it looks like a format.
        {0x1008, u"%s%d%n", u"error 1008: スレッド\"%s%d%n\"の読み込みに失敗しました"},
    };
    for (const Case& c : cases) EXPECT_EQ(Message(c.code, c.argument), platform::Utf16ToUtf8(c.want));
}

TEST_F(ErrorTexts, TableRowsInOrder) {
    // The rows are not sorted by number: 0x1012 stands between 0x1004 and 0x1005. A row with code
    // 0 ends the table.
    const int32_t order[] = {0x1001, 0x1002, 0x1003, 0x1004, 0x1012, 0x1005, 0x1006, 0x1007,
                             0x1008, 0x1009, 0x100a, 0x100b, 0x100c, 0x100d, 0x100e, 0x100f,
                             0x1010, 0x1011, 0x2001, 0x2002, 0x2003, 0x2004};
    size_t i = 0;
    for (const TErrorText* row = kEngineErrorTexts; row->code != 0; ++row, ++i) {
        // Stops before order[i] would be read past its end if the table has more rows. The
        // comparison behind the loop catches a table with fewer.
        ASSERT_LT(i, std::size(order));
        EXPECT_EQ(row->code, order[i]);
    }
    EXPECT_EQ(i, std::size(order));
}

TEST_F(ErrorTexts, MessageIsCutAt1023Units) {
    // The limit covers the whole message, the "error 1008: " in front included, not the argument
    // alone.
    TError error(0x1008, std::u16string(5000, u'x'));
    EXPECT_EQ(error.GetMessage().size(), 1023u);
}

TEST(ErrorTextsMissing, WithoutTableTheArgumentIsTheText) {
    InstallErrorTexts(nullptr);
    EXPECT_EQ(Message(0x1001, u"arg"), "error 1001: arg");
    // A table that holds nothing but its end row acts like no table. It is local, so it is taken
    // out again before the test returns.
    const TErrorText empty[] = {{0, nullptr}};
    InstallErrorTexts(empty);
    EXPECT_EQ(Message(0x1001, u""), "error 1001: ");
    InstallErrorTexts(nullptr);
}

// The TError a call throws; nothing when it returns or throws something else.
template <typename Call>
std::optional<TError> ErrorThrownBy(Call call) {
    try {
        call();
    } catch (TError& error) {
        // Returned as a copy, since the caught object ends with its handler.
        return error;
    } catch (...) {
    }
    return std::nullopt;
}

TEST_F(ErrorTexts, ThrowHelpers) {
    std::optional<TError> withText = ErrorThrownBy([] { ThrowErrorText(0x1008, u"main"); });
    ASSERT_TRUE(withText);
    EXPECT_EQ(withText->GetCode(), 0x1008);
    EXPECT_EQ(withText->GetArgument(), u"main");

    std::optional<TError> plain = ErrorThrownBy([] { ThrowError(0x100d); });
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetCode(), 0x100d);
    EXPECT_TRUE(plain->GetArgument().empty());
    EXPECT_EQ(platform::Utf16ToUtf8(plain->GetMessage()), "error 100d: エクスチェンジコードにエラー");
}

}  // namespace
