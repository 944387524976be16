#include "FakeAppServices.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <vector>

namespace {

// Dialog tests rely on the fake ending every showing exactly once, with the
// code the script gives, whether the script closed the dialog itself or not.
TEST(FakeServicesTest, ShowModalRunsTheScriptOnTheShownDialogAndEndsTheShowingOnce) {
    TFakeServices services;
    QDialog dialog;
    dialog.setWindowTitle("First");
    std::vector<int> finished;
    QObject::connect(&dialog, &QDialog::finished, [&](int code) { finished.push_back(code); });
    services.DialogScripts = {
        [](QDialog& d) {
            EXPECT_TRUE(d.isVisible());
            d.accept();
            return int(QDialog::Accepted);
        },
        [](QDialog& d) {
            d.setWindowTitle("Renamed");
            return 7;
        },
    };
    EXPECT_EQ(services.ShowModal(dialog), QDialog::Accepted);
    EXPECT_EQ(services.ShowModal(dialog), 7);
    EXPECT_EQ(dialog.result(), 7);
    EXPECT_EQ(services.ShowModal(dialog), QDialog::Rejected) << "a showing without a script";
    EXPECT_EQ(finished, (std::vector<int>{QDialog::Accepted, 7, QDialog::Rejected}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(services.DialogTitles, (std::vector<QString>{"First", "First", "Renamed"}));
}

}  // namespace
