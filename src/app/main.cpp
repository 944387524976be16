// The desktop program: application object, Qt's Japanese translation, one
// program at a time per settings file, the main window, the event loop. An
// exception thrown by a handler is shown by the standard exception display
// and the loop goes on. The process ends when the main window closes; with
// "/Auto" its exit status says whether every history set was backed up.
#include "app/MainForm.h"
#include "platform/SettingsPlace.h"
#include "run/TerminalText.h"
#include "ui/Application.h"
#include "ui/ComboBox.h"
#include "ui/SingleInstance.h"
#include "util/Encoding.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TEventLoop : public QApplication {
public:
    TEventLoop(int& argc, char** argv, TApplication& application)
        : QApplication(argc, argv), application_(application) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            application_.ShowException(error);
            return false;
        }
    }

private:
    TApplication& application_;
};

bool HasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// Another process holds the settings file: a window is brought forward, a
// one-shot backs up nothing. The status of this process.
int LeaveToTheRunningProgram(TSingleInstance& instance, bool autoMode, const std::filesystem::path& settingsFile) {
    const std::string file = settingsFile.string();
    if (autoMode) {
        std::fprintf(stderr, "sorvane: /Auto: a sorvane window runs on %s; nothing was backed up.\n", file.c_str());
        return 1;
    }
    if (instance.ActivateRunning()) {
        std::fprintf(stderr, "sorvane: already running on %s; its window was brought forward.\n", file.c_str());
        return 0;
    }
    std::fprintf(stderr, "sorvane: another sorvane holds %s but does not answer.\n", file.c_str());
    return 1;
}

void ReportOneShot(const TMainForm& form) {
    for (const TSetFailure& failure : form.AllBackupFailures()) {
        std::fprintf(stderr, "sorvane: /Auto: history set \"%s\" failed: %s\n",
                     OneLineForTerminal(failure.Name).c_str(),
                     failure.Reason.empty() ? "not backed up" : OneLineForTerminal(failure.Reason).c_str());
    }
    if (form.SettingsCutShort()) {
        std::fputs("sorvane: /Auto: the settings file was cut short; no history set was backed up.\n", stderr);
        return;
    }
    if (form.Controls().HistoryComboBox->count() == 0)
        std::fputs("sorvane: /Auto: there are no history sets to back up.\n", stderr);
    if (form.ExitCode() != 0 && form.AllBackupFailures().empty())
        std::fputs("sorvane: /Auto: the window was closed before the backup of every set.\n", stderr);
}

}  // namespace

int main(int argc, char** argv) {
    if (!HasDisplay()) {
        std::fputs(
            "sorvane: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
            "Start it from a desktop session; on a headless machine use sorvane-cli.\n",
            stderr);
        return 1;
    }
    TQtAppServices services;
    TApplication application(services);
    TEventLoop loop(argc, argv, application);
    application.SetTitle("SORVANE " SORVANE_VERSION);

    QTranslator translation;
    if (translation.load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&translation);
    }

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (auto argument = Utf8ToSjis(argv[i])) arguments.push_back(*argument);
    }
    const std::filesystem::path settingsFile = ChosenSettingsFile();
    const bool autoMode = HasAutoSwitch(arguments);
    TSingleInstance instance(settingsFile);
    switch (instance.Acquire()) {
        case TSingleInstance::TAcquired::HeldByAnother:
            return LeaveToTheRunningProgram(instance, autoMode, settingsFile);
        case TSingleInstance::TAcquired::Unguarded:
            std::fprintf(stderr, "sorvane: %s; running without the one-program guard.\n", instance.Problem().c_str());
            break;
        case TSingleInstance::TAcquired::Sole:
            break;
    }

    int status = 0;
    try {
        TMainForm form(application, arguments, settingsFile);
        instance.OnActivate = [&form] { form.BringForward(); };
        form.show();
        QApplication::exec();
        instance.OnActivate = nullptr;
        status = form.ExitCode();
        if (autoMode) ReportOneShot(form);
        // Saved here rather than in the destructor, so a failed save counts.
        form.FormDestroy();
    } catch (const std::exception& error) {
        application.ShowException(error);
        status = 1;
    }
    return status;
}
