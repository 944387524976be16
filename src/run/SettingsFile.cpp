#include "run/SettingsFile.h"

#include <system_error>
#include <vector>

#include "config/ConfigExceptions.h"
#include "config/ConfigReader.h"
#include "config/VelConfig.h"
#include "platform/FileHandle.h"
#include "util/Encoding.h"

namespace fs = std::filesystem;

namespace {

const std::string kRootCaption = "TOP";
const char* const kHistoryPath = "/TOP/History";
constexpr int kCopyNames = 100;

// The n-th name a copy may take: "NAME.bak", then "NAME.bak.1", ...
fs::path CopyName(const fs::path& path, int n) {
    fs::path name = path;
    name += ".bak";
    if (n > 0) name += "." + std::to_string(n);
    return name;
}

// The path in a message: Shift-JIS where it has that form, else its file name.
std::string DisplayPath(const fs::path& path) { return SjisPath(path).value_or(path.filename().string()); }

// A load that stopped at a duplicate name leaves the entry that was to bear
// it under its placeholder; it was never in the file, so it is no setting.
void RemovePlaceholders(TVELConfigElement& root) {
    std::vector<TVELConfigElement*> open{&root};
    while (!open.empty()) {
        TVELConfigElement* element = open.back();
        open.pop_back();
        if (TVELConfigValue* value = element->FindValue(kProvisionalValueName)) value->Remove();
        if (TVELConfigElement* child = element->FindElement(kProvisionalElementCaption)) child->Remove();
        for (int32_t i = 0; i < element->ElementCount(); ++i) open.push_back(element->Elements(i));
    }
}

}  // namespace

TSettingsFile::TSettingsFile(fs::path path) : path_(std::move(path)), config_(std::make_unique<TVELConfigFile>()) {
    Load();
    // What the file holds is kept under the names the program uses.
    if (config_->Root()->Caption() != kRootCaption) config_->Root()->SetCaption(kRootCaption);
    historyRoot_ = config_->GetElement(kHistoryPath, true);
    if (problem_ == LoadProblem::None) return;
    for (int n = 0; n < kCopyNames && keptCopy_.empty(); ++n) {
        std::error_code error;
        if (!fs::exists(fs::symlink_status(CopyName(path_, n), error))) keptCopy_ = CopyName(path_, n);
    }
}

TSettingsFile::~TSettingsFile() = default;

void TSettingsFile::Load() {
    TWholeFile file = ReadWholeFile(path_);
    std::error_code error;
    if (file.Status == WholeFileStatus::NotOpened && !fs::exists(fs::symlink_status(path_, error))) return;
    if (file.Status != WholeFileStatus::Read) {
        problem_ = LoadProblem::Fault;
        faultMessage_ = SjisLiteral("ファイルを読み込めません。");
        return;
    }
    if (file.Bytes.empty()) return;
    try {
        config_->LoadFromBuffer(file.Bytes);
    } catch (const Exception& fault) {
        problem_ = LoadProblem::Fault;
        faultMessage_ = fault.Message();
        RemovePlaceholders(*config_->Root());
    }
    if (problem_ != LoadProblem::None) return;
    // A cut file is told as cut even when the cut also left no history
    // element: that is the more useful account of it.
    switch (config_->LoadEnding()) {
        case TVELConfigEnding::InsideElement:
            problem_ = LoadProblem::EndsInElement;
            return;
        case TVELConfigEnding::InsideQuotedText:
            problem_ = LoadProblem::EndsInQuotedText;
            return;
        case TVELConfigEnding::Complete:
            break;
    }
    if (!config_->GetElement(kHistoryPath, false)) problem_ = LoadProblem::NotOurs;
}

bool TSettingsFile::CutShort() const {
    return problem_ == LoadProblem::EndsInElement || problem_ == LoadProblem::EndsInQuotedText;
}

void TSettingsFile::KeepCopy() {
    std::error_code error;
    for (int n = 0; n < kCopyNames; ++n) {
        // Never over an earlier copy: a name taken since the load is passed over.
        if (fs::copy_file(path_, CopyName(path_, n), fs::copy_options::none, error)) {
            keptCopy_ = CopyName(path_, n);
            return;
        }
        if (error != std::errc::file_exists) break;
    }
    throw EFCreateError(DisplayPath(keptCopy_.empty() ? CopyName(path_, 0) : keptCopy_) +
                        SjisLiteral(" ← ファイルを作成出来ません。"));
}

void TSettingsFile::Save() {
    std::error_code ignored;
    fs::create_directories(path_.parent_path(), ignored);
    if (problem_ != LoadProblem::None && fs::exists(fs::symlink_status(path_, ignored))) KeepCopy();
    config_->SaveToNativeFile(path_);
    // The copy is made once; later saves write over the program's own file.
    problem_ = LoadProblem::None;
}
