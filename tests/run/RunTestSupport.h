// The run host as the run tests see it: the archive feedback fake plus a
// record of input errors, warnings, status lines and failure boxes; and the
// sample tree the backup and restore runs are tried on.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveTestSupport.h"
#include "archive/BackupFile.h"
#include "run/BackupRun.h"
#include "run/RunHost.h"

class TFakeRunHost : public TRunHost {
public:
    // The archive's side goes to a feedback fake the tests already know.
    TFakeRunFeedback Feedback;

    void SetReport(const std::string& text) override { Feedback.SetReport(text); }
    void AppendReport(const std::string& text) override { Feedback.AppendReport(text); }
    void ShowGaugePanel(bool visible) override { Feedback.ShowGaugePanel(visible); }
    void SetGaugeProgress(int percent) override { Feedback.SetGaugeProgress(percent); }
    void SetGaugeColor(GaugeColor color) override { Feedback.SetGaugeColor(color); }
    bool PumpAndCheckCancel() override { return Feedback.PumpAndCheckCancel(); }
    std::string ApplicationTitle() const override { return Feedback.ApplicationTitle(); }
    bool AskYesNo(const std::string& caption, const std::string& text) override {
        return Feedback.AskYesNo(caption, text);
    }
    void ShowFailure(const std::string& caption, const std::string& text) override {
        Feedback.ShowFailure(caption, text);
    }

    void ShowInputError(const std::string& text) override { InputErrors.push_back(text); }
    bool ConfirmInputWarning(const std::string& text) override {
        Warnings.push_back(text);
        return GoOnAfterWarning;
    }
    void ShowFileAtWork(const std::string& path, const std::string& status) override {
        FilesAtWork.push_back(path);
        Statuses.push_back(status);
    }
    void ShowStatus(const std::string& text) override { Statuses.push_back(text); }
    void ShowRunFailure(TRunKind kind, const std::string& text) override { RunFailures.emplace_back(kind, text); }
    bool ConfirmReplace(const std::vector<TReplacedFile>& files) override {
        ReplaceQuestions.push_back(files);
        return ReplaceAnswer;
    }

    std::vector<std::string> InputErrors;
    std::vector<std::string> Warnings;
    bool GoOnAfterWarning = false;
    std::vector<std::string> FilesAtWork;
    std::vector<std::string> Statuses;
    std::vector<std::pair<TRunKind, std::string>> RunFailures;
    std::vector<std::vector<TReplacedFile>> ReplaceQuestions;
    bool ReplaceAnswer = false;
};

// A source tree "Sample" (three files, one below a folder), a destination,
// and a backup run of the one into the other.
class TSampleTreeTest : public TArchiveTest {
protected:
    void SetUp() override {
        WriteFile(Root() / "Sample" / "main.cpp", "int main()\n{\n}\n");
        WriteFile(Root() / "Sample" / "notes.txt", "a\nb\n");
        WriteFile(Root() / "Sample" / "sub" / "util.h", "#pragma once\n");
        fs::create_directories(Root() / "dest");
        request.Dest = Sjis(Root() / "dest");
        request.Source = Sjis(Root() / "Sample");
        request.IncludeMasks = "*.*";
        request.AgeLimit = {"-1", -1};
        request.History = "set";
        run.IndexFolder = cache.Path();
    }

    std::vector<fs::path> ArchivesIn(const fs::path& folder) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".bck") found.push_back(entry.path());
        return found;
    }

    TScratchDir cache;  // the file indexes, apart from the tree and the archives
    TFakeRunHost host;
    TBackupFile file{host};
    TBackupRun run{file, host};
    TBackupRequest request;
    TSettings settings = TSettings::Defaults("/home");
};
