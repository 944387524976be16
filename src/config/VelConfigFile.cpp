#include <optional>
#include <vector>

#include "config/ConfigCommands.h"
#include "config/ConfigExceptions.h"
#include "config/ConfigReader.h"
#include "config/ConfigScanner.h"
#include "config/ConfigWriter.h"
#include "config/SafeSave.h"
#include "config/VelConfig.h"
#include "platform/FileHandle.h"
#include "util/Encoding.h"

namespace {

const std::string kDefaultRootCaption = "TOP";

// A path cut into its components, "!" undone, and how the path ended.
struct ParsedPath {
    enum class Ending {
        AtEnd,           // the last component ran to the end of the path
        AfterSlash,      // the path ended right after a "/"
        EmptyComponent,  // a component was empty: the path names nothing
        LoneEscape,      // the path ended in a lone "!"
    };
    std::vector<std::string> components;
    Ending ending = Ending::EmptyComponent;
};

// Cuts the part of the path after the root prefix. Parsing stops at the first
// empty component, since the walk never looks past it.
ParsedPath ParsePath(std::string_view rest) {
    ParsedPath parsed;
    std::size_t pos = 0;
    for (;;) {
        std::string component;
        while (pos < rest.size() && rest[pos] != '/') {
            if (rest[pos] == '!') {
                if (pos + 1 == rest.size()) {
                    parsed.ending = ParsedPath::Ending::LoneEscape;
                    return parsed;
                }
                ++pos;
            }
            component += rest[pos++];
        }
        if (component.empty()) {
            parsed.ending = ParsedPath::Ending::EmptyComponent;
            return parsed;
        }
        parsed.components.push_back(std::move(component));
        if (pos == rest.size()) {
            parsed.ending = ParsedPath::Ending::AtEnd;
            return parsed;
        }
        if (++pos == rest.size()) {
            parsed.ending = ParsedPath::Ending::AfterSlash;
            return parsed;
        }
    }
}

[[noreturn]] void RaiseRangeError() { throw ERangeError(SjisLiteral("範囲チェックエラー")); }

// The walk of both lookups. With `valueLast`, a last component that ran to the
// end of the path names a value, returned through `value`. A lone "!" raises
// only when the walk reaches it, but with create it raises before anything is
// created, so a failed lookup never changes the tree.
TVELConfigElement* WalkPath(TVELConfigElement* root, std::string_view path, bool create, bool valueLast,
                            TVELConfigValue** value) {
    std::string prefix = "/" + root->Caption() + "/";
    if (path.starts_with(prefix)) path.remove_prefix(prefix.size());
    if (path.empty()) return nullptr;

    ParsedPath parsed = ParsePath(path);
    using Ending = ParsedPath::Ending;
    if (create && parsed.ending == Ending::LoneEscape) RaiseRangeError();
    bool endsInValue = valueLast && parsed.ending == Ending::AtEnd;
    std::size_t elementCount = parsed.components.size() - (endsInValue ? 1 : 0);

    TVELConfigElement* current = root;
    for (std::size_t i = 0; i < elementCount; ++i) {
        TVELConfigElement* next = current->FindElement(parsed.components[i]);
        if (next == nullptr) {
            if (!create) return nullptr;
            next = current->AddElement(parsed.components[i]);
        }
        current = next;
    }
    if (parsed.ending == Ending::LoneEscape) RaiseRangeError();
    if (parsed.ending == Ending::EmptyComponent) return nullptr;
    if (endsInValue) {
        const std::string& name = parsed.components.back();
        *value = current->FindValue(name);
        if (*value == nullptr && create) *value = current->AddValue(name, "");
    }
    return current;
}

// A native path in messages: as Shift-JIS where it has that form, else its
// file name alone (the part the program chose).
std::string NativeDisplayName(const std::filesystem::path& native) {
    return SjisPath(native).value_or(native.filename().string());
}

// The file's bytes, or none when it cannot be opened as a regular file.
std::optional<std::string> ReadSettingsFile(const std::filesystem::path& native, const std::string& fileName) {
    TWholeFile file = ReadWholeFile(native);
    if (file.Status == WholeFileStatus::ReadFailed)
        throw EFReadError(fileName + SjisLiteral(" ← ファイルを読み込めません。"));
    if (file.Status == WholeFileStatus::NotOpened) return std::nullopt;
    return std::move(file.Bytes);
}

}  // namespace

TVELConfigFile::TVELConfigFile() { ResetRoot(); }

TVELConfigFile::~TVELConfigFile() { delete FRoot; }

void TVELConfigFile::ResetRoot() {
    TVELConfigElement* fresh = new TVELConfigElement(nullptr, kDefaultRootCaption);
    delete FRoot;
    FRoot = fresh;
    FLoadEnding = TVELConfigEnding::Complete;
}

TVELConfigElement* TVELConfigFile::GetElement(std::string_view path, bool create) {
    if (path == "/" + FRoot->Caption()) return FRoot;
    return WalkPath(FRoot, path, create, false, nullptr);
}

TVELConfigValue* TVELConfigFile::GetValue(std::string_view path, bool create) {
    TVELConfigValue* value = nullptr;
    WalkPath(FRoot, path, create, true, &value);
    return value;
}

void TVELConfigFile::SaveToFile(const std::string& fileName) const {
    SaveFileSafely(fileName, FormatConfigTree(*FRoot));
}

void TVELConfigFile::SaveToNativeFile(const std::filesystem::path& native) const {
    SaveFileSafely(native, NativeDisplayName(native), FormatConfigTree(*FRoot));
}

void TVELConfigFile::LoadFromFile(const std::string& fileName) {
    ResetRoot();
    std::optional<std::filesystem::path> native = NativePath(fileName);
    if (!native) return;
    if (std::optional<std::string> bytes = ReadSettingsFile(*native, fileName)) LoadFromBuffer(*bytes);
}

void TVELConfigFile::LoadFromNativeFile(const std::filesystem::path& native) {
    ResetRoot();
    if (std::optional<std::string> bytes = ReadSettingsFile(native, NativeDisplayName(native))) LoadFromBuffer(*bytes);
}

void TVELConfigFile::LoadFromBuffer(std::string_view bytes) {
    ResetRoot();
    ConfigScanner in(bytes);
    const bool treeCut = ReadTreeSection(in, *FRoot);
    ReplayCommands(in, *this);
    if (in.CutStringClosing() == '"') {
        FLoadEnding = TVELConfigEnding::InsideQuotedText;
    } else if (treeCut) {
        FLoadEnding = TVELConfigEnding::InsideElement;
    }
}
