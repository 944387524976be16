/*
 * Makes a uniquely named directory for a test and removes it on destruction, beside helpers that
 * read and write whole files and convert test texts.
 */
#include "ScratchDir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "util/Encoding.h"

TScratchDir::TScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-test-XXXXXX").string();
    // mkdtemp fills in the six X's in place, so pattern holds the real name only after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
}

TScratchDir::~TScratchDir() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TScratchDir::Sjis(const std::filesystem::path& relative) const {
    return SjisPath(relative.empty() ? path_ : path_ / relative).value();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Sjis(const char* utf8) { return SjisLiteral(utf8); }

std::string Utf8(const std::string& sjis) { return SjisToUtf8(sjis).value(); }
