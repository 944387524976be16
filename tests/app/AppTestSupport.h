// A main window on a settings file inside a scratch directory, with the
// scripted services and the fake desktop (timer, tray icon, notifications).
#pragma once

#include "FakeAppServices.h"
#include "FakeDesktop.h"
#include "ScratchDir.h"
#include "app/MainForm.h"
#include "ui/Application.h"
#include "util/Encoding.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A main window over a settings file in its own scratch directory.
struct TFormHarness {
    explicit TFormHarness(std::vector<std::string> arguments = {});
    std::unique_ptr<TMainForm> Open(std::vector<std::string> arguments = {});

    TScratchDir Scratch;
    TFakeServices Services;
    TApplication Application{Services};
    TFakeDesktop Desktop;
    std::filesystem::path SettingsFile;
    std::unique_ptr<TMainForm> Form;
};
