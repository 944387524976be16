// The application object of the desktop program: its title (the text the
// task bar and the retry question show), the message pump of the runs, and the
// boxes and beep through the injectable service.
#pragma once

#include "ui/AppServices.h"

#include <exception>
#include <string>

class TApplication {
public:
    // Names the desktop entry (example.sorvane.sorvane.desktop) the windows belong to, so the
    // task bar shows its icon and name under Wayland and X11 alike.
    explicit TApplication(TAppServices& services);

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }

    // Handles every pending event, as the runs do between their steps.
    void ProcessMessages();

    int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) {
        return services_.MessageBox(owner, text, caption, style);
    }
    void Beep() { services_.Beep(); }
    // The prompts, the opener and the modal showing of dialogs.
    TAppServices& Services() { return services_; }

    // The standard exception display: the message in an error box under the
    // application title.
    void ShowException(const std::exception& error);

private:
    TAppServices& services_;
    std::string title_;
};
