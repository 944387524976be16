// What a run shows in the main window: the report text (into the
// statistics), the progress panel, the message pump with the session's
// cancel, the status label, and the boxes the runs and the archive code ask
// for, all owned by the window.
#pragma once

#include <chrono>

#include "run/RunHost.h"
#include "util/Throttle.h"

class TMainForm;
class TRunSession;
struct TMainFormControls;
struct TStatistics;

class TMainFormFeedback : public TRunHost {
public:
    TMainFormFeedback(TMainForm& form, const TMainFormControls& controls, const TRunSession& session,
                      TStatistics& statistics)
        : form_(form), controls_(controls), session_(session), statistics_(statistics) {}

    void SetReport(const std::string& text) override;
    void AppendReport(const std::string& text) override;
    void ShowGaugePanel(bool visible) override;
    void SetGaugeProgress(int percent) override;
    void SetGaugeColor(GaugeColor color) override;
    bool PumpAndCheckCancel() override;
    std::string ApplicationTitle() const override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void ShowFailure(const std::string& caption, const std::string& text) override;

    void ShowInputError(const std::string& text) override;
    bool ConfirmInputWarning(const std::string& text) override;
    void ShowFileAtWork(const std::string& path, const std::string& status) override;
    void ShowStatus(const std::string& text) override;
    void ShowRunFailure(TRunKind kind, const std::string& text) override;
    bool ConfirmReplace(const std::vector<TReplacedFile>& files) override;

private:
    TMainForm& form_;
    const TMainFormControls& controls_;
    const TRunSession& session_;
    TStatistics& statistics_;
    TThrottle pump_{std::chrono::milliseconds(20)};
};
