// The desktop program: application object, Qt's Japanese translation, the main
// window, the event loop. An exception thrown by a handler is shown by the
// standard exception display and the loop goes on.
#include "app/MainForm.h"
#include "ui/Application.h"
#include "util/Encoding.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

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
    application.SetTitle("SORVANE 5.0");

    QTranslator translation;
    if (translation.load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&translation);
    }

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (auto argument = Utf8ToSjis(argv[i])) arguments.push_back(*argument);
    }
    const char* settingsFile = std::getenv("SORVANE_CONFIG");
    try {
        TMainForm form(application, arguments, settingsFile ? settingsFile : "");
        form.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        application.ShowException(error);
    }
    return 0;
}
