/*
 * Builds error messages from a replaceable table of format texts and throws the engine's error
 * type. The installed table is one process-wide pointer, which GetMessage looks up at each call,
 * so a message follows the table in force when it is asked for, not when the error was thrown.
 */
#include "foundation/core/exceptions.h"

#include <atomic>

#include "platform/text/text.h"

const TErrorText kEngineErrorTexts[] = {
    {0x1001, u"未実装のコマンドが実行されました"},
    {0x1002, u"不正なコードが実行されました"},
    {0x1003, u"文字列メモリへの不正なアクセスです"},
    {0x1004, u"定数への不正なアクセスです"},
    {0x1012, u"不正な変数へのアクセスです"},
    {0x1005, u"不正なシステム変数へのアクセスです"},
    {0x1006, u"数値メモリへの不正なアクセスです"},
    {0x1007, u"未対応の機能"},
    {0x1008, u"スレッド\"%s\"の読み込みに失敗しました"},
    {0x1009, u"#sel.closeが多いです。"},
    {0x100a, u"メモリアクセスエラー"},
    {0x100b, u"メモリマップファイル\"%s\"に問題があります"},
    {0x100c, u"エクスチェンジにエラー"},
    {0x100d, u"エクスチェンジコードにエラー"},
    {0x100e, u"不正なイメージの解放"},
    {0x100f, u"Bankの不正操作"},
    {0x1010, u"Bank検索に失敗"},
    {0x1011, u"不正な場所でアイコンが指定されている"},
    {0x2001, u"システムのリソースが不足しています。"},
    {0x2002, u"システムのリソースが不足しています。"},
    {0x2003, u"システムのリソースが不足しています。"},
    {0x2004, u"システムのリソースが不足しています。"},
    {0, nullptr},
};

namespace {

std::atomic<const TErrorText*> installedTexts{nullptr};

// Messages are kept to what the engine's 1024-unit format buffer could hold.
constexpr size_t kMaxMessageUnits = 1023;

}  // namespace

void InstallErrorTexts(const TErrorText* table) {
    // Only the pointer is kept: the table must stay alive while installed and end with a code 0
    // row, which stops the search.
    installedTexts.store(table);
}

const TErrorText* InstalledErrorTexts() {
    return installedTexts.load();
}

const std::u16string& TError::GetMessage() {
    std::u16string format = u"error %04x: ";
    // Stands in when there is no table, no matching row or a row without text. Code 0x3000 without
    // a row and argument "x" gives "error 3000: x".
    const char16_t* text = u"%s";
    if (const TErrorText* row = InstalledErrorTexts()) {
        for (; row->code != 0; ++row) {
            if (row->code == code_) {
                if (row->text) text = row->text;
                break;
            }
        }
    }
    format += text;
    // The message is rebuilt at each call, so a reference returned earlier shows the new text.
    message_ = platform::Format(format, code_, argument_);
    if (message_.size() > kMaxMessageUnits) message_.resize(kMaxMessageUnits);
    return message_;
}

void ThrowError(int32_t code) {
    throw TError(code);
}

void ThrowErrorText(int32_t code, std::u16string argument) {
    throw TError(code, std::move(argument));
}
