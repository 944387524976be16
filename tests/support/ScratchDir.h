// What every test folder shares: a scratch directory removed with its content
// at the end of the test, and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>

class TScratchDir {
public:
    TScratchDir();
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Shift-JIS form of a path below it (the directory itself when empty).
    std::string Sjis(const std::filesystem::path& relative = {}) const;

private:
    std::filesystem::path path_;
};

// Creates the missing directories on the way and replaces the file.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Shift-JIS and UTF-8 forms of test texts; a text without one fails loudly.
std::string Sjis(const char* utf8);
std::string Utf8(const std::string& sjis);
