// Helpers shared by the configuration store's tests.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "ScratchDir.h"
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
