// The window's looks inside, timed as a user waits for them: the contents
// dialog on an archive from its opening until its tree is filled, and the
// backup preview of a source tree from its opening until it is shown. Prints
// one "wall cpu" line in milliseconds per round, as the bench scripts'
// `timed` does. Run with QT_QPA_PLATFORM=offscreen.
//
//   browse_bench contents SETFOLDER ARCHIVE_BASE ROUNDS
//   browse_bench preview SOURCE DEST ROUNDS
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "CpuTime.h"
#include "dialogs/ArchiveContentsDlg.h"
#include "dialogs/BackupPreviewDlg.h"
#include "ui/AppServices.h"
#include "util/Encoding.h"

namespace {

// Shows a dialog, keeps the window's loop running until it is ready, and closes it.
class TWaitingServices : public TQtAppServices {
public:
    int ShowModal(QDialog& dialog) override {
        dialog.show();
        while (!Ready()) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        dialog.hide();
        return QDialog::Rejected;
    }
    std::function<bool()> Ready;
};

template <typename Open>
void Time(int rounds, Open open) {
    for (int round = 0; round < rounds; ++round) {
        const double cpu = CpuMilliseconds();
        const auto started = std::chrono::steady_clock::now();
        open();
        const auto wall =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::printf("%lld %.0f\n", static_cast<long long>(wall.count()), CpuMilliseconds() - cpu);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc == 5 ? argv[1] : "";
    if (what != "contents" && what != "preview") {
        std::fputs("usage: browse_bench contents SETFOLDER ARCHIVE_BASE ROUNDS | preview SOURCE DEST ROUNDS\n", stderr);
        return 2;
    }
    const std::string first = Utf8ToSjis(argv[2]).value();
    const std::string second = Utf8ToSjis(argv[3]).value();
    const int rounds = std::atoi(argv[4]);
    QApplication loop(argc, argv);
    TWaitingServices services;
    TDialogSizes sizes;
    if (what == "contents") {
        TArchiveContentsDlg dialog(services, sizes, nullptr);
        services.Ready = [&] { return dialog.Loaded(); };
        Time(rounds, [&] { dialog.Execute(first, second); });
        return 0;
    }
    TBackupPreviewDlg dialog(services, nullptr, sizes.Preview);
    services.Ready = [&] { return dialog.Shown(); };
    TBackupRequest request;
    request.Source = first;
    request.Dest = second;
    request.IncludeMasks = "*.*";
    request.AgeLimit = {"-1", -1};
    Time(rounds, [&] { dialog.Execute(request); });
    return dialog.Preview().Files > 0 ? 0 : 1;
}
