#include "config/ConfigCommands.h"

#include <string>

#include "config/ConfigScanner.h"
#include "config/VelConfig.h"

namespace {

// An argument in "[...]" or "<...>" after blanks; `kind` is the opening byte,
// 0 when the argument is missing.
struct Bracketed {
    char kind = 0;
    std::string text;
};

char ClosingOf(char opening) { return opening == '[' ? ']' : '>'; }

// `allowed` lists the opening bytes the command accepts here.
Bracketed ReadBracketed(ConfigScanner& in, std::string_view allowed) {
    in.SkipBlanks();
    int byte = in.Get();
    if (byte == ConfigScanner::kEnd || allowed.find(static_cast<char>(byte)) == std::string_view::npos) return {};
    char kind = static_cast<char>(byte);
    return {kind, in.ReadString(ClosingOf(kind))};
}

// One quoted text after blanks; false when the opening quote is missing.
bool ReadQuoted(ConfigScanner& in, std::string& text) {
    in.SkipBlanks();
    if (in.Get() != '"') return false;
    text = in.ReadString('"');
    return true;
}

// Every command reads all its arguments before it changes the tree; each
// returns false when an argument is missing, which ends the replay.

bool CreateOrAssign(ConfigScanner& in, TVELConfigFile& file) {
    Bracketed path = ReadBracketed(in, "[<");
    if (path.kind == '[') {
        file.GetElement(path.text, true);
        return true;
    }
    std::string text;
    if (path.kind != '<' || !ReadQuoted(in, text)) return false;
    if (TVELConfigValue* value = file.GetValue(path.text, true)) value->SetText(text);
    return true;
}

bool AppendText(ConfigScanner& in, TVELConfigFile& file) {
    Bracketed path = ReadBracketed(in, "<");
    std::string text;
    if (path.kind == 0 || !ReadQuoted(in, text)) return false;
    if (TVELConfigValue* value = file.GetValue(path.text, true)) value->Append(text);
    return true;
}

bool Rename(ConfigScanner& in, TVELConfigFile& file) {
    Bracketed path = ReadBracketed(in, "[<");
    if (path.kind == 0) return false;
    Bracketed name = ReadBracketed(in, std::string_view(&path.kind, 1));
    if (name.kind == 0) return false;
    if (path.kind == '[') {
        if (TVELConfigElement* element = file.GetElement(path.text, true)) element->SetCaption(name.text);
    } else if (TVELConfigValue* value = file.GetValue(path.text, true)) {
        value->SetName(name.text);
    }
    return true;
}

bool RemoveNamed(ConfigScanner& in, TVELConfigFile& file) {
    Bracketed path = ReadBracketed(in, "[<");
    if (path.kind == '[') {
        if (TVELConfigElement* element = file.GetElement(path.text, false)) element->Remove();
    } else if (path.kind == '<') {
        if (TVELConfigValue* value = file.GetValue(path.text, false)) value->Remove();
    }
    return path.kind != 0;
}

bool ExchangeEntries(ConfigScanner& in, TVELConfigFile& file, bool elements) {
    Bracketed path = ReadBracketed(in, "[");
    if (path.kind == 0) return false;
    int32_t first = in.ReadNumber();
    int32_t second = in.ReadNumber();
    if (TVELConfigElement* element = file.GetElement(path.text, false)) {
        if (elements) {
            element->ExchangeElements(first, second);
        } else {
            element->ExchangeValues(first, second);
        }
    }
    return true;
}

// Runs the command named by `word`; a word not in the table takes no
// arguments and does nothing.
bool ApplyCommand(ConfigScanner& in, TVELConfigFile& file, const std::string& word) {
    if (word == "CREATE" || word == "ASSIGN") return CreateOrAssign(in, file);
    if (word == "CATVAL") return AppendText(in, file);
    if (word == "RENAME") return Rename(in, file);
    if (word == "REMOVE") return RemoveNamed(in, file);
    if (word == "EXCHGE") return ExchangeEntries(in, file, true);
    if (word == "EXCHGV") return ExchangeEntries(in, file, false);
    return true;
}

// The six bytes of a command word, ASCII letters in upper case.
std::string ReadWord(ConfigScanner& in) {
    std::string word;
    for (int i = 0; i < 6; ++i) {
        int byte = in.Get();
        if (byte == ConfigScanner::kEnd) break;
        word += byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : static_cast<char>(byte);
    }
    return word;
}

}  // namespace

void ReplayCommands(ConfigScanner& in, TVELConfigFile& file) {
    for (;;) {
        in.SkipBlanks();
        if (in.Peek() == ConfigScanner::kEnd) return;
        if (!ApplyCommand(in, file, ReadWord(in))) return;
        in.SkipBlanks();
        if (in.Get() != ';') return;
    }
}
