// The real services as far as they run without a modal loop: the desktop's
// opener is caught by a URL handler, and the prompt runs with its modal
// showings and boxes scripted by the fake.
#include "ui/AppServices.h"

#include "FakeAppServices.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kSchemes[] = {"file", "http", "https"};

// Records what reaches the desktop's opener instead of opening it. Handlers
// are called by method name; the signal of a stock class serves as the
// method, so no class of our own needs the meta-object compiler.
class TCaughtUrls {
public:
    TCaughtUrls() {
        QObject::connect(&receiver_, &QTextBrowser::anchorClicked,
                         [this](const QUrl& url) { Urls.push_back(url.toString()); });
        for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, &receiver_, "anchorClicked");
    }
    ~TCaughtUrls() {
        for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
    }

    std::vector<QString> Urls;

private:
    QTextBrowser receiver_;
};

// The real prompt; what happens while it is shown is scripted.
class TQtServicesWithFakeModals : public TQtAppServices {
public:
    int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) override {
        return Fake.MessageBox(owner, text, caption, style);
    }
    int ShowModal(QDialog& dialog) override { return Fake.ShowModal(dialog); }

    TFakeServices Fake;
};

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(QtAppServicesTest, ShellOpenHandsPathsAndAddressesToTheOpenerOnlyWithTheirExactForm) {
    struct Case {
        const char* name;
        std::string target;  // Shift-JIS
        std::optional<QUrl> opened;
    };
    const Case cases[] = {
        {"JapanesePath", Sjis("/tmp/表 ソ"), QUrl::fromLocalFile(Q("/tmp/表 ソ"))},
        {"RelativePath", "sub", QUrl::fromLocalFile(QDir::currentPath() + "/sub")},
        {"WebAddress", "http://example.com/a?b=c", QUrl("http://example.com/a?b=c")},
        {"SecureAddressInCapitals", "HTTPS://example.com/", QUrl("https://example.com/")},
        // 0x8790 is a Shift-JIS character whose Unicode form converts back to other bytes
        {"PathWithoutNativeForm", "/tmp/\x87\x90", std::nullopt},
        {"PathEndingInALeadByte", "/tmp/\x81", std::nullopt},
        {"AddressWithoutNativeForm", "http://example.com/\x87\x90", std::nullopt},
        {"Empty", "", std::nullopt},
    };
    TQtAppServices services;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCaughtUrls caught;
        EXPECT_EQ(services.ShellOpen(c.target), c.opened.has_value());
        EXPECT_EQ(caught.Urls, c.opened ? std::vector<QString>{c.opened->toString()} : std::vector<QString>{});
    }
}

TEST(QtAppServicesTest, ShowModalReturnsTheCodeTheDialogEndsWith) {
    TQtAppServices services;
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.done(42); });
    EXPECT_EQ(services.ShowModal(dialog), 42);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(QtAppServicesTest, InputBoxGivesTheConfirmedTextOrNothing) {
    TQtServicesWithFakeModals services;
    services.Fake.DialogScripts = {
        [](QDialog& dialog) {
            auto& prompt = dynamic_cast<QInputDialog&>(dialog);
            EXPECT_EQ(prompt.labelText(), Q("新しい名前を入力してください↓"));
            EXPECT_EQ(prompt.textValue(), Q("040101 120000"));
            prompt.setTextValue(Q("表 before"));
            return int(QDialog::Accepted);
        },
        [](QDialog&) { return int(QDialog::Rejected); },
    };
    const auto ask = [&] {
        return services.InputBox(nullptr, Sjis("名前変更"), Sjis("新しい名前を入力してください↓"), "040101 120000");
    };
    EXPECT_EQ(ask(), Sjis("表 before"));
    EXPECT_EQ(ask(), std::nullopt) << "cancelled";
    EXPECT_EQ(services.Fake.DialogTitles, (std::vector<QString>{Q("名前変更"), Q("名前変更")}));
    EXPECT_TRUE(services.Fake.Boxes.empty());
}

TEST(QtAppServicesTest, InputBoxAsksAgainWhileTheTextHasNoShiftJisForm) {
    TQtServicesWithFakeModals services;
    services.Fake.DialogScripts = {
        [](QDialog& dialog) {
            // U+00A5 would come back from Shift-JIS as '\'
            dynamic_cast<QInputDialog&>(dialog).setTextValue(Q("a¥b한¥\U0001F600ὠ"));
            return int(QDialog::Accepted);
        },
        [](QDialog& dialog) {
            auto& prompt = dynamic_cast<QInputDialog&>(dialog);
            EXPECT_EQ(prompt.textValue(), Q("a¥b한¥\U0001F600ὠ")) << "the entry is kept for mending";
            prompt.setTextValue(Q("a\\b"));
            return int(QDialog::Accepted);
        },
    };
    EXPECT_EQ(services.InputBox(nullptr, "caption", "prompt", ""), "a\\b");
    ASSERT_EQ(services.Fake.Boxes.size(), 1u);
    const TShownBox& box = services.Fake.Boxes[0];
    EXPECT_EQ(box.Caption, Sjis("項目入力エラー"));
    EXPECT_EQ(box.Style, MB_OK | MB_ICONERROR);
    EXPECT_EQ(Utf8(box.Text), "Shift-JIS で表せない文字が含まれています（U+00A5 U+D55C U+1F600 U+1F60）。")
        << "each character once, named by code point";
}

// A window manager shortens a title its box is too narrow for. Beside the
// title's text a title bar holds an icon and up to three buttons, each at
// least as wide as a line of text.
TEST(QtAppServicesTest, AMessageBoxIsWideEnoughForItsTitle) {
    const char* titles[] = {"名前が重複しています",
                            "バックアップ先格納親ディレクトリとバックアップ元ディレクトリが同じです"};
    TQtAppServices services;
    for (const char* title : titles) {
        SCOPED_TRACE(title);
        int width = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->width();
            box->button(QMessageBox::Ok)->click();
        });
        EXPECT_EQ(services.MessageBox(nullptr, Sjis("名前変更失敗"), Sjis(title), MB_OK | MB_ICONERROR), IDOK);
        const QFontMetrics metrics(QApplication::font());
        EXPECT_GE(width, metrics.horizontalAdvance(Q(title)) + 4 * metrics.height());
    }
}

}  // namespace
