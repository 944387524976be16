// What a backup or restore run shows besides the archive's own feedback: the
// input errors that stop it before it starts, a warning the user may pass,
// the status line, the box that ends a failed run, and the question before a
// restore replaces files. The main window shows them in boxes and its status
// label, the command line on the terminal.
// All texts are Shift-JIS.
#pragma once

#include <string>
#include <vector>

#include "archive/ReplacedFiles.h"
#include "archive/RunFeedback.h"

enum class TRunKind { Backup, Restore };

// The caption of every box about a wrong entry, in the window and on the command line.
std::string InputErrorCaption();

class TRunHost : public TRunFeedback {
public:
    // A box captioned InputErrorCaption() with an error icon and OK.
    virtual void ShowInputError(const std::string& text) = 0;
    // The same caption with a warning icon, Yes and No; true for Yes.
    virtual bool ConfirmInputWarning(const std::string& text) = 0;
    // The file a run is about to store or restore: its full path and the
    // status line that names it.
    virtual void ShowFileAtWork(const std::string& path, const std::string& status) = 0;
    // The status line otherwise: old archives being deleted, the outcome.
    virtual void ShowStatus(const std::string& text) = 0;
    // The box after a failed or cancelled run (the status line says so as well).
    virtual void ShowRunFailure(TRunKind kind, const std::string& text) = 0;
    // Before a restore writes anything: the target's files it would replace
    // with other content (never empty), newest first. True lets it replace
    // them; false restores nothing.
    virtual bool ConfirmReplace(const std::vector<TReplacedFile>& files) = 0;
};
