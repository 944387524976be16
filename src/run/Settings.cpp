/*
 * Moves the settings between the TSettings model and the configuration tree, and holds the rules
 * for age limits, run statistics, history sets and recent lists. The table kKeys ties key names to
 * fields, and LoadKey and SaveKey choose the stored form by the field's type, so a new setting of
 * a known type needs only a field and a row there. Load begins from Defaults and then lets the
 * stored values replace them; Save writes the fields back by the same table. History sets bypass
 * the table and go through THistorySet::Read and Write.
 */
#include "run/Settings.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <variant>

#include "config/ConfigExceptions.h"
#include "config/IntegerText.h"
#include "config/VelConfig.h"
#include "util/Encoding.h"

namespace {

constexpr std::size_t kRecentEntries = 32;

// Unsigned arithmetic wraps where signed overflow would be undefined: 2147483647 plus 1 becomes
// -2147483648.
int32_t WrappingAdd(int32_t total, int32_t add) {
    return static_cast<int32_t>(static_cast<uint32_t>(total) + static_cast<uint32_t>(add));
}

// A list is one text with its entries one per line, each ended by CR LF.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Either character ends an entry, so text with bare LF or CR is read as well; a last entry
        // without a line end is kept, as end then falls on the text's size.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // CR LF counts as one end: in "a\r\nb" end moves from 1 to 2 and the next entry starts at
        // 3. Without this step an empty entry would appear between the two.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    // The last entry gets its CR LF too; SplitLines adds no empty entry for it, so a list survives
    // the round trip as long as no entry holds a line break.
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// Turns a failed conversion into the default; any other exception passes through to the caller.
template <typename T, typename Read>
T ReadOr(Read read, T defaultValue) {
    try {
        return read();
    } catch (const EConvertError&) {
        return defaultValue;
    }
}

int32_t ReadIntegerOr(const TVELConfigElement& element, std::string_view name, int32_t defaultValue) {
    return ReadOr([&] { return element.ReadInteger(name, defaultValue); }, defaultValue);
}

int64_t ReadInt64Or(const TVELConfigElement& element, std::string_view name, int64_t defaultValue) {
    return ReadOr([&] { return element.ReadInt64(name, defaultValue); }, defaultValue);
}

// The largest side a size may have: past any screen, short of overflows.
constexpr int64_t kLargestSide = 100'000;

std::optional<int32_t> ReadSide(std::string_view text) {
    const std::optional<int64_t> side = ParseIntegerText(text, 0, kLargestSide);
    if (!side || *side < 1) return std::nullopt;
    return static_cast<int32_t>(*side);
}

// Reads "800,600" as width 800 and height 600. A missing comma or one bad side, as in "800,0",
// gives the default-made size, so a half-read size cannot come out.
TDialogSize ReadDialogSize(const TVELConfigElement& element, std::string_view name) {
    const std::string text = element.ReadString(name, "");
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return {};
    const std::optional<int32_t> width = ReadSide(std::string_view(text).substr(0, comma));
    const std::optional<int32_t> height = ReadSide(std::string_view(text).substr(comma + 1));
    if (!width || !height) return {};
    return {*width, *height};
}

// Reads the key twice, as text and as number. With a stored "abc" and a default Position of 30,
// Text is "abc" and Position 30, so Days() still yields a number.
TAgeLimit ReadAgeLimit(const TVELConfigElement& element, std::string_view name, const TAgeLimit& defaultValue) {
    return {element.ReadString(name, defaultValue.Text), ReadIntegerOr(element, name, defaultValue.Position)};
}

// One stored key: its name and where its value lives in the model. The
// type of the field decides how it is read and written.
template <typename T>
using TFieldOf = T& (*)(TSettings&);
using TField =
    std::variant<TFieldOf<std::string>, TFieldOf<std::vector<std::string>>, TFieldOf<int32_t>, TFieldOf<int64_t>,
                 TFieldOf<bool>, TFieldOf<TCompressType>, TFieldOf<TAgeLimit>, TFieldOf<TDialogSize>>;
struct TKey {
    const char* Name;
    // A plain function pointer, which the unary + makes of each lambda below; its return type,
    // such as int64_t&, selects the variant's alternative and with it the branch in LoadKey and
    // SaveKey.
    TField Field;
};

// In the order a first save writes them; later saves keep the file's order.
// clang-format off
const TKey kKeys[] = {
    {"DestList",                   +[](TSettings& s) -> auto& { return s.DestList; }},
    {"SourceList",                 +[](TSettings& s) -> auto& { return s.SourceList; }},
    {"IMaskList",                  +[](TSettings& s) -> auto& { return s.IMaskList; }},
    {"EMaskList",                  +[](TSettings& s) -> auto& { return s.EMaskList; }},
    {"BackupTime",                 +[](TSettings& s) -> auto& { return s.BackupTime; }},
    {"BackupCompress",             +[](TSettings& s) -> auto& { return s.BackupCompress; }},
    {"HideControl",                +[](TSettings& s) -> auto& { return s.HideControl; }},
    {"DoLineCount",                +[](TSettings& s) -> auto& { return s.DoLineCount; }},
    {"LineCountMask",              +[](TSettings& s) -> auto& { return s.LineCountMask; }},
    {"LastBackupHistory",          +[](TSettings& s) -> auto& { return s.Statistics.LastBackupHistory; }},
    {"LastBackupReport",           +[](TSettings& s) -> auto& { return s.Statistics.LastBackupReport; }},
    {"LastBackupHistoryByteCount", +[](TSettings& s) -> auto& { return s.Statistics.LastBackupHistoryByteCount; }},
    {"LastBackupFileCount",        +[](TSettings& s) -> auto& { return s.Statistics.LastBackupFileCount; }},
    {"LastBackupByteCount",        +[](TSettings& s) -> auto& { return s.Statistics.LastBackupByteCount; }},
    {"LastBackupLineCount",        +[](TSettings& s) -> auto& { return s.Statistics.LastBackupLineCount; }},
    {"TotalRestoreCount",          +[](TSettings& s) -> auto& { return s.Statistics.TotalRestoreCount; }},
    {"TotalBackupCount",           +[](TSettings& s) -> auto& { return s.Statistics.TotalBackupCount; }},
    {"TotalBackupFileCount",       +[](TSettings& s) -> auto& { return s.Statistics.TotalBackupFileCount; }},
    {"TotalBackupByteCount",       +[](TSettings& s) -> auto& { return s.Statistics.TotalBackupByteCount; }},
    {"TotalBackupLineCount",       +[](TSettings& s) -> auto& { return s.Statistics.TotalBackupLineCount; }},
    {"ContentsDialogSize",         +[](TSettings& s) -> auto& { return s.DialogSizes.Contents; }},
    {"VersionsDialogSize",         +[](TSettings& s) -> auto& { return s.DialogSizes.Versions; }},
    {"PreviewDialogSize",          +[](TSettings& s) -> auto& { return s.DialogSizes.Preview; }},
};
// clang-format on

template <class... Ts>
struct TOverloaded : Ts... {
    using Ts::operator()...;
};
// Compilers before aggregate deduction (clang 14 of Debian 12) need the guide.
template <class... Ts>
TOverloaded(Ts...) -> TOverloaded<Ts...>;

// For most types f(settings) is both fallback and target, so the model has to hold usable values
// before the first call; Load sees to that with Defaults.
void LoadKey(const TVELConfigElement& root, std::string_view name, const TField& field, TSettings& settings) {
    std::visit(TOverloaded{
                   [&](TFieldOf<std::string> f) { f(settings) = root.ReadString(name, f(settings)); },
                   [&](TFieldOf<std::vector<std::string>> f) {
                       f(settings) = SplitLines(root.ReadString(name, JoinLines(f(settings))));
                   },
                   [&](TFieldOf<int32_t> f) { f(settings) = ReadIntegerOr(root, name, f(settings)); },
                   [&](TFieldOf<int64_t> f) { f(settings) = ReadInt64Or(root, name, f(settings)); },
                   [&](TFieldOf<bool> f) { f(settings) = ReadIntegerOr(root, name, f(settings) ? 1 : 0) != 0; },
                   [&](TFieldOf<TCompressType> f) {
                       // Checked before the cast: a number outside the known range leaves the
                       // value already in the model.
                       int32_t value = ReadIntegerOr(root, name, static_cast<int32_t>(f(settings)));
                       if (IsCompressType(value)) f(settings) = static_cast<TCompressType>(value);
                   },
                   [&](TFieldOf<TAgeLimit> f) { f(settings) = ReadAgeLimit(root, name, f(settings)); },
                   [&](TFieldOf<TDialogSize> f) { f(settings) = ReadDialogSize(root, name); },
               },
               field);
}

// Writes the counterpart of what LoadKey reads. An age limit goes out as its number of days, not
// as typed, so a text that is no number is replaced by its Position.
void SaveKey(TVELConfigElement& root, const std::string& name, const TField& field, TSettings& settings) {
    std::visit(TOverloaded{
                   [&](TFieldOf<std::string> f) { root.WriteString(name, f(settings)); },
                   [&](TFieldOf<std::vector<std::string>> f) { root.WriteString(name, JoinLines(f(settings))); },
                   [&](TFieldOf<int32_t> f) { root.WriteInteger(name, f(settings)); },
                   [&](TFieldOf<int64_t> f) { root.WriteInt64(name, f(settings)); },
                   [&](TFieldOf<bool> f) { root.WriteInteger(name, f(settings) ? 1 : 0); },
                   [&](TFieldOf<TCompressType> f) { root.WriteInteger(name, static_cast<int32_t>(f(settings))); },
                   [&](TFieldOf<TAgeLimit> f) { root.WriteInteger(name, f(settings).Days()); },
                   [&](TFieldOf<TDialogSize> f) {
                       const TDialogSize& size = f(settings);
                       // An unknown size writes nothing, so a value already stored under the key
                       // stays.
                       if (size.Known())
                           root.WriteString(name, std::to_string(size.Width) + "," + std::to_string(size.Height));
                   },
               },
               field);
}

}  // namespace

// Tests the range only, so it relies on the enumerators running without gaps from Stored to
// Unlimited. The wide parameter lets a value be tested before it is narrowed.
bool IsCompressType(int64_t value) {
    return value >= static_cast<int32_t>(TCompressType::Stored) &&
           value <= static_cast<int32_t>(TCompressType::Unlimited);
}

int32_t TAgeLimit::Days() const {
    // The bounds are those of int32_t, so the cast loses nothing; a text that gives no number
    // within them, like "abc", falls back to Position.
    auto number = ParseIntegerText(Text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    return number ? static_cast<int32_t>(*number) : Position;
}

// Replaces the Last figures and adds to the Total ones, so a second call for the same run would
// count it twice. archiveBytes goes only to LastBackupHistoryByteCount; the other byte figures
// come from counts. LastBackupReport is not touched here.
void TStatistics::AddBackup(const TRunCounts& counts, int64_t archiveBytes, const std::string& history) {
    LastBackupHistory = history;
    LastBackupHistoryByteCount = archiveBytes;
    LastBackupFileCount = counts.Files;
    LastBackupByteCount = counts.Bytes;
    LastBackupLineCount = counts.Lines;
    TotalBackupFileCount = WrappingAdd(TotalBackupFileCount, counts.Files);
    TotalBackupByteCount += counts.Bytes;
    TotalBackupLineCount += counts.Lines;
    TotalBackupCount = WrappingAdd(TotalBackupCount, 1);
}

void TStatistics::AddRestore() { TotalRestoreCount = WrappingAdd(TotalRestoreCount, 1); }

TSettings TSettings::Defaults(const std::string& home) {
    TSettings settings;
    // home is expected without a trailing separator, as one is added here. Fields not set in this
    // function keep what a new TSettings starts with.
    settings.DestList = {home + "/Backups"};
    settings.SourceList = {home + "/Project/Sample"};
    settings.IMaskList = {"*.*", "*.cpp;*.c;*.h;*.pas;*.bpr;*.dpr;*.rc;*.res;*dcr;*.ico;*.dsp;*.dsw;*.vcproj;*.sln"};
    settings.EMaskList = {"*.exe;*.dcu;*.lib;*.dll;*.obj;*.~*", "*.exe;*.obj;*.lib;*.dll;*.~*",
                          "*.exe;*.obj;debug.log"};
    settings.LineCountMask = "*.cpp;*.c;*.h;*.hpp;*.pas;*.inc";
    settings.Statistics.LastBackupHistory = SjisLiteral("（まだ、一度も実行していません。）");
    return settings;
}

// The defaults replace the whole object first, so nothing from an earlier Load survives for a key
// this tree lacks.
void TSettings::Load(const TVELConfigElement& root, const std::string& home) {
    *this = Defaults(home);
    for (const TKey& key : kKeys) LoadKey(root, key.Name, key.Field, *this);
    // A key only a user adds, by hand: read, never written, so the files of
    // everyone else keep exactly their keys (a save keeps the ones it does not know).
    ReReadFiles = ReadIntegerOr(root, "ReReadFiles", 0) != 0;
}

void TSettings::Save(TVELConfigElement& root) const {
    // The table reaches fields through a mutable model, so it is given a copy.
    TSettings settings = *this;
    for (const TKey& key : kKeys) SaveKey(root, key.Name, key.Field, settings);
}

THistorySet THistorySet::Read(const TVELConfigElement& set) {
    THistorySet values;
    values.Dest = set.ReadString("Dest", "");
    values.Source = set.ReadString("Source", "");
    values.IMask = set.ReadString("IMask", "*.*");
    values.EMask = set.ReadString("EMask", "");
    values.Time = ReadAgeLimit(set, "Time", TAgeLimit());
    // Kept as the raw number without a range check; HistorySetCompress decides at use whether it
    // counts.
    values.Compress = ReadIntegerOr(set, "Compress", 0);
    return values;
}

void THistorySet::Write(TVELConfigElement& set) const {
    set.WriteString("Dest", Dest);
    set.WriteString("Source", Source);
    set.WriteString("IMask", IMask);
    set.WriteString("EMask", EMask);
    set.WriteInteger("Time", Time.Days());
    set.WriteInteger("Compress", Compress);
}

// Puts text at the front, moving it there if it is listed already: [a, b, c] with c becomes [c, a,
// b], and with d becomes [d, a, b, c]. The match is exact, case included.
void PushRecent(std::vector<std::string>& list, const std::string& text) {
    auto found = std::find(list.begin(), list.end(), text);
    if (found != list.end()) {
        std::rotate(list.begin(), found, found + 1);
    } else {
        // Only this branch lengthens the list; when it reaches 33 entries, the step below drops
        // the last one.
        list.insert(list.begin(), text);
    }
    // One entry at most goes per call, also from a longer list read from the file.
    if (list.size() > kRecentEntries) list.erase(list.begin() + kRecentEntries);
}
