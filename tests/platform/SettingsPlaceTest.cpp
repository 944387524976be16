/*
 * Checks where the settings file is looked for: beside the program when it is there, otherwise
 * under the user's configuration folder, unless SORVANE_CONFIG names another. The answers depend
 * on environment variables, so each test sets them through a scoped object and points them into a
 * scratch directory. The functions are asked for a path, which is compared whole.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ScratchDir.h"
#include "platform/SettingsPlace.h"

namespace {

namespace fs = std::filesystem;

// Sets (or unsets, for nullopt) an environment variable for one scope.
class TEnvironment {
public:
    // The old value is read before the new one is set. A variable that was unset leaves previous_
    // empty, and the destructor then unsets it again instead of leaving an empty string.
    TEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        Set(value);
    }
    ~TEnvironment() { Set(previous_); }
    // A copy would restore the variable a second time, possibly after someone else had set it.
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    void Set(const std::optional<std::string>& value) {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }

    // Holds the caller's pointer, not a copy, so the name must outlive the object; the tests pass
    // string literals.
    const char* name_;
    std::optional<std::string> previous_;
};

struct TPlaceCase {
    const char* Name;
    bool FolderExists;
    bool FileExists;
    bool ReadOnly;
    bool Beside;
};

TEST(SettingsPlaceTest, BesideTheProgramOnlyWhenTheFileIsThere) {
    // Beside follows FileExists in each row: a folder that could take the file is not enough to
    // choose it.
    const TPlaceCase cases[] = {
        {"existing file", true, true, false, true},
        {"existing file in a read-only folder", true, true, true, true},
        {"writable folder without a file", true, false, false, false},
        {"read-only folder without a file", true, false, true, false},
        {"missing folder", false, false, false, false},
    };
    TScratchDir scratch;
    const fs::path config = scratch.Path() / "config";
    TEnvironment xdg("XDG_CONFIG_HOME", config.string());
    for (const TPlaceCase& c : cases) {
        const fs::path folder = scratch.Path() / c.Name;
        if (c.FolderExists) fs::create_directories(folder);
        if (c.FileExists) WriteFile(folder / "sorvane.cfg", "");
        if (c.ReadOnly) fs::permissions(folder, fs::perms::all, fs::perm_options::remove);
        const fs::path expected = c.Beside ? folder / "sorvane.cfg" : config / "sorvane" / "sorvane.cfg";
        EXPECT_EQ(SettingsFilePath(folder), expected) << c.Name;
        if (c.ReadOnly) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    }
}

TEST(SettingsPlaceTest, HomeConfigStandsInForAnUnsetOrRelativeXdgConfigHome) {
    TScratchDir scratch;
    TEnvironment home("HOME", scratch.Path().string());
    const fs::path fallback = scratch.Path() / ".config" / "sorvane" / "sorvane.cfg";
    // Unset, empty and relative values are equally unusable, so each has to lead to .config under
    // HOME. The "bin" folder is not made, which rules out a file beside the program.
    for (const std::optional<std::string>& xdg : {std::optional<std::string>(), std::optional<std::string>(""),
                                                  std::optional<std::string>("relative/config")}) {
        TEnvironment set("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(SettingsFilePath(scratch.Path() / "bin"), fallback) << xdg.value_or("(unset)");
    }
}

TEST(SettingsPlaceTest, SorvaneConfigNamesTheFileOfBothProgramsUnlessEmpty) {
    TScratchDir scratch;
    TEnvironment home("HOME", scratch.Path().string());
    // Unset so that a value from the surrounding session cannot replace the fallback expected
    // below.
    TEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
    {
        // other.cfg is not created: the path is taken as named, whether or not a file is there.
        TEnvironment named("SORVANE_CONFIG", (scratch.Path() / "other.cfg").string());
        EXPECT_EQ(ChosenSettingsFile(), scratch.Path() / "other.cfg");
    }
    for (const std::optional<std::string>& named : {std::optional<std::string>(), std::optional<std::string>("")}) {
        TEnvironment set("SORVANE_CONFIG", named);
        // The test program's folder holds no sorvane.cfg.
        EXPECT_EQ(ChosenSettingsFile(), scratch.Path() / ".config" / "sorvane" / "sorvane.cfg")
            << named.value_or("(unset)");
    }
}

}  // namespace
