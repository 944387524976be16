// The settings file both front ends read: the window loads it at start and
// saves it at exit, the command line only reads its history sets.
//
// A file that exists but does not load (a fault in its text, no permission to
// read it), stops midway (cut short: it loads, but what came after the cut is
// missing and reads as defaults) or holds a tree that is not ours would
// otherwise be replaced by the window's first save, losing what the user had.
// Such a file is reported once by the front end, and the first save keeps a
// copy of it beside itself ("sorvane.cfg.bak", or the first free
// "sorvane.cfg.bak.N": an earlier copy is never replaced) before writing.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

class TVELConfigElement;
class TVELConfigFile;

class TSettingsFile {
public:
    enum class LoadProblem {
        None,              // loaded, or there was no file (or an empty one)
        Fault,             // the file could not be read, or reading it stopped at a fault
        EndsInElement,     // the file ends with an element open: its later values are missing
        EndsInQuotedText,  // the file ends inside a quoted text: that value is shorter
        NotOurs,           // it loaded, but its tree is not a settings tree of this program
    };

    // Loads `path`. Never raises: what was read before a fault stays, and the
    // history element "/TOP/History" exists afterwards (a root under another
    // caption is renamed "TOP").
    explicit TSettingsFile(std::filesystem::path path);
    ~TSettingsFile();
    TSettingsFile(const TSettingsFile&) = delete;
    TSettingsFile& operator=(const TSettingsFile&) = delete;

    TVELConfigFile& Config() { return *config_; }
    TVELConfigElement& HistoryRoot() { return *historyRoot_; }
    const std::filesystem::path& Path() const { return path_; }

    LoadProblem Problem() const { return problem_; }
    // The file stops midway (either of the two EndsIn... problems).
    bool CutShort() const;
    // Why the load stopped (Shift-JIS, without the path), for Fault.
    const std::string& FaultMessage() const { return faultMessage_; }
    // Where the first save will keep the file as it was, when there is a problem.
    const std::filesystem::path& KeptCopy() const { return keptCopy_; }

    // Writes the tree, creating the folder when missing. Raises the store's
    // EFCreateError when the copy of a problem file cannot be made (the file
    // is left as it is then), and what the store's save raises.
    void Save();

private:
    void Load();
    void KeepCopy();

    std::filesystem::path path_;
    std::unique_ptr<TVELConfigFile> config_;
    TVELConfigElement* historyRoot_ = nullptr;
    LoadProblem problem_ = LoadProblem::None;
    std::string faultMessage_;
    std::filesystem::path keptCopy_;
};
