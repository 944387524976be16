// Helpers shared by the configuration store's tests.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "config/ConfigExceptions.h"
#include "config/VelConfig.h"
#include "util/Encoding.h"

// Expects `call` to raise exactly `Error` with the given message.
template <class Error, class Call>
void ExpectRaises(Call call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "nothing was raised";
    } catch (const Error& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

// A compact picture of a tree: [caption]{<name>"text" [child]{...}}, values
// before children, in list order.
inline std::string Outline(const TVELConfigElement& element) {
    std::string out = "[" + element.Caption() + "]{";
    std::string separator;
    for (int32_t i = 0; i < element.ValueCount(); ++i) {
        out += separator + "<" + element.Values(i)->Name() + ">\"" + element.Values(i)->Text() + "\"";
        separator = " ";
    }
    for (int32_t i = 0; i < element.ElementCount(); ++i) {
        out += separator + Outline(*element.Elements(i));
        separator = " ";
    }
    return out + "}";
}

inline std::unique_ptr<TVELConfigFile> Loaded(std::string_view bytes) {
    auto file = std::make_unique<TVELConfigFile>();
    file->LoadFromBuffer(bytes);
    return file;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh directory under the system's scratch directory, removed with its
// content at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvane-config-XXXXXX").string();
        FPath = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};
