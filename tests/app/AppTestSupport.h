// What the GUI tests share: a message-box service that records every box and
// answers from a script, a scratch directory, and a main window on a settings
// file inside it.
#pragma once

#include "app/AppServices.h"
#include "app/Application.h"
#include "app/MainForm.h"
#include "util/Encoding.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TShownBox {
    std::string Text;     // Shift-JIS
    std::string Caption;  // Shift-JIS
    unsigned Style;
};

class TFakeServices : public TAppServices {
public:
    int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) override;
    void Beep() override { ++Beeps; }

    std::vector<TShownBox> Boxes;
    std::deque<int> Answers;  // taken from the front; IDOK (or IDYES) when empty
    int Beeps = 0;
};

class TScratchDir {
public:
    TScratchDir();
    ~TScratchDir();
    const std::filesystem::path& Path() const { return path_; }
    // Shift-JIS form of a path below it.
    std::string Sjis(const std::filesystem::path& relative = {}) const;

private:
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// UTF-8 source text to the system's Shift-JIS.
std::string Sjis(const char* utf8);

// A main window over a settings file in its own scratch directory.
struct TFormHarness {
    explicit TFormHarness(std::vector<std::string> arguments = {});
    std::unique_ptr<TMainForm> Open(std::vector<std::string> arguments = {});

    TScratchDir Scratch;
    TFakeServices Services;
    TApplication Application{Services};
    std::filesystem::path SettingsFile;
    std::unique_ptr<TMainForm> Form;
};
