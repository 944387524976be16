/*
 * Builds the main window last, because Open passes it the application, settings path and desktop
 * that are declared before it.
 */
#include "AppTestSupport.h"

TFormHarness::TFormHarness(std::vector<std::string> arguments)
    : SettingsFile(Scratch.Path() / "sorvane.cfg"), Form(Open(std::move(arguments))) {}

std::unique_ptr<TMainForm> TFormHarness::Open(std::vector<std::string> arguments) {
    return std::make_unique<TMainForm>(Application, arguments, SettingsFile, &Desktop);
}
