// The one rule for typed texts: the exact Shift-JIS bytes, or one box that
// names what cannot be held and nothing handed on.
#include "ui/TypedText.h"

#include "FakeAppServices.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <optional>
#include <string>

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// '\' and '~' are single Shift-JIS bytes; U+00A5 and U+203E are not held,
// though converting them one way would give those very bytes.
TEST(TypedTextTest, AHeldTextIsGivenAsItsBytesWithoutABox) {
    TFakeServices services;
    QWidget owner;
    for (const char* typed : {"", "a\\b~c", "表 ソ ｷｬﾝｾﾙ", "*.c;*.h"}) {
        EXPECT_EQ(TypedText(services, &owner, Q(typed), InField("マスク")), Sjis(typed)) << typed;
    }
    EXPECT_TRUE(services.Boxes.empty());
}

TEST(TypedTextTest, ATextShiftJisCannotHoldIsRefusedWithOneBoxNamingItsCharacters) {
    struct Case {
        const char* typed;
        std::string where;  // Shift-JIS
        std::optional<std::string> caption;
        const char* text;
        const char* shownCaption;
    };
    const Case cases[] = {
        {"a¥b한¥", InField("マスク"), std::nullopt,
         "「マスク」に、Shift-JIS で表せない文字が含まれています（U+00A5 U+D55C）。", "項目入力エラー"},
        {"‾\U0001F600", "", std::nullopt, "Shift-JIS で表せない文字が含まれています（U+203E U+1F600）。",
         "項目入力エラー"},
        {"한국", Sjis("履歴名に、"), Sjis("不正な履歴名"),
         "履歴名に、Shift-JIS で表せない文字が含まれています（U+D55C U+AD6D）。", "不正な履歴名"},
    };
    for (const Case& c : cases) {
        TFakeServices services;
        QWidget owner;
        const std::optional<std::string> given = c.caption
                                                     ? TypedText(services, &owner, Q(c.typed), c.where, *c.caption)
                                                     : TypedText(services, &owner, Q(c.typed), c.where);
        EXPECT_EQ(given, std::nullopt) << c.typed;
        ASSERT_EQ(services.Boxes.size(), 1u) << c.typed;
        EXPECT_EQ(Utf8(services.Boxes[0].Text), c.text);
        EXPECT_EQ(Utf8(services.Boxes[0].Caption), c.shownCaption);
        EXPECT_EQ(services.Boxes[0].Style, MB_OK | MB_ICONERROR);
    }
}

}  // namespace
