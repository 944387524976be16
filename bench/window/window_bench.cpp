// The window's backup, timed from the button press to the finished archive:
// a main window on a settings file of its own, its boxes filled as a user
// would, the backup button clicked ROUNDS times (each archive removed before
// the next). Prints one "wall cpu" line in milliseconds per round, as the
// bench scripts' `timed` does. Run with QT_QPA_PLATFORM=offscreen.
//
//   window_bench SOURCE DEST TYPE ROUNDS
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CpuTime.h"
#include "app/MainForm.h"
#include "ui/AppServices.h"
#include "ui/Application.h"
#include "ui/ComboBox.h"
#include "ui/SpeedButton.h"
#include "util/Encoding.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: window_bench SOURCE DEST TYPE ROUNDS\n", stderr);
        return 2;
    }
    const std::string source = Utf8ToSjis(argv[1]).value();
    const std::string dest = Utf8ToSjis(argv[2]).value();
    const int type = std::atoi(argv[3]);
    const int rounds = std::atoi(argv[4]);
    const std::filesystem::path settings = std::filesystem::path(argv[2]) / "window_bench.cfg";

    QApplication loop(argc, argv);
    TQtAppServices services;
    TApplication application(services);
    application.SetTitle("SORVANE 5.0");
    TMainForm form(application, {}, settings);
    form.show();
    form.Controls().DestComboBox->SetText(dest);
    form.Controls().SourceComboBox->SetText(source);
    form.Controls().IMaskComboBox->SetText("*.*");
    form.Controls().EMaskComboBox->SetText("");
    form.CompressTypesSBClick(type == 0 ? form.Controls().CompressType0SB : form.Controls().CompressType3SB);
    QApplication::processEvents();

    const std::filesystem::path setFolder = std::filesystem::path(argv[2]) / std::filesystem::path(argv[1]).filename();
    for (int round = 0; round < rounds; ++round) {
        std::filesystem::remove_all(setFolder);
        const double cpu = CpuMilliseconds();
        const auto started = std::chrono::steady_clock::now();
        form.Controls().BackupBtn->click();
        const auto wall =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::printf("%lld %.0f\n", static_cast<long long>(wall.count()), CpuMilliseconds() - cpu);
        std::fflush(stdout);
    }
    return std::filesystem::is_empty(setFolder) ? 1 : 0;
}
