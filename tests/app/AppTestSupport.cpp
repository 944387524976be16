#include "AppTestSupport.h"

#include "util/Encoding.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

int TFakeServices::MessageBox(QWidget*, const std::string& text, const std::string& caption, unsigned style) {
    Boxes.push_back({text, caption, style});
    if (!Answers.empty()) {
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    return (style & 0x0F) == MB_YESNO ? IDYES : IDOK;
}

TScratchDir::TScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-app-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TScratchDir::~TScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TScratchDir::Sjis(const std::filesystem::path& relative) const {
    return *SjisPath(relative.empty() ? path_ : path_ / relative);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Sjis(const char* utf8) {
    return SjisLiteral(utf8);
}

TFormHarness::TFormHarness(std::vector<std::string> arguments)
    : SettingsFile(Scratch.Path() / "sorvane.cfg"), Form(Open(std::move(arguments))) {}

std::unique_ptr<TMainForm> TFormHarness::Open(std::vector<std::string> arguments) {
    return std::make_unique<TMainForm>(Application, arguments, SettingsFile);
}
