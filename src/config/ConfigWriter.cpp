#include "config/ConfigWriter.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "config/ConfigEscapes.h"
#include "config/VelConfig.h"

namespace {

// Indentation stops growing at this depth, so a hostile tree nested a million
// levels deep writes a file proportional to its size rather than to the
// square of its depth. The reader ignores indentation either way.
constexpr std::size_t kMaxIndentedDepth = 100;

void AppendIndent(std::string& out, std::size_t depth, std::size_t extraSpaces) {
    out.append(std::min(depth, kMaxIndentedDepth) * 2 + extraSpaces, ' ');
}

// Escapes a string so that the reader gives back exactly these bytes. A lead
// byte without a trail byte after it is written as a backslash pair, since the
// reader would otherwise pair it with the byte written next (a closing "]" is
// a valid trail byte).
void AppendEscaped(std::string& out, std::string_view text, std::string_view special) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char byte = text[i];
        if (IsSjisLeadByte(static_cast<unsigned char>(byte))) {
            if (i + 1 < text.size() && IsSjisTrailByte(static_cast<unsigned char>(text[i + 1]))) {
                out += byte;
                out += text[++i];
            } else {
                out += '\\';
                out += byte;
            }
        } else if (char letter = EscapeLetter(byte)) {
            out += '\\';
            out += letter;
        } else {
            if (special.find(byte) != std::string_view::npos) out += '\\';
            out += byte;
        }
    }
}

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    AppendEscaped(out, text, "\"");
    out += '"';
}

void AppendValue(std::string& out, const TVELConfigValue& value, std::size_t depth) {
    AppendIndent(out, depth, 2);
    out += '<';
    AppendEscaped(out, value.Name(), "<>");
    out += '>';
    std::string_view text = value.Text();
    if (text.find('\n') == std::string_view::npos) {
        out += ' ';
        AppendQuoted(out, text);
        out += "\r\n";
        return;
    }
    out += "\r\n";
    // One piece per line, each keeping its LF; no empty piece after a final LF.
    while (!text.empty()) {
        std::size_t cut = std::min(text.find('\n'), text.size() - 1) + 1;
        AppendIndent(out, depth, 4);
        AppendQuoted(out, text.substr(0, cut));
        out += "\r\n";
        text.remove_prefix(cut);
    }
}

void AppendHeader(std::string& out, const TVELConfigElement& element, std::size_t depth) {
    AppendIndent(out, depth, 0);
    out += '[';
    AppendEscaped(out, element.Caption(), "[]");
    out += "] {\r\n";
    for (int32_t i = 0; i < element.ValueCount(); ++i) AppendValue(out, *element.Values(i), depth);
}

}  // namespace

// Depth-first with a heap stack of (element, next child), so any depth is safe.
std::string FormatConfigTree(const TVELConfigElement& root) {
    std::string out;
    std::vector<std::pair<const TVELConfigElement*, int32_t>> open;
    AppendHeader(out, root, 0);
    open.emplace_back(&root, 0);
    while (!open.empty()) {
        auto& [element, nextChild] = open.back();
        if (nextChild < element->ElementCount()) {
            const TVELConfigElement* child = element->Elements(nextChild++);
            AppendHeader(out, *child, open.size());
            open.emplace_back(child, 0);
        } else {
            AppendIndent(out, open.size() - 1, 0);
            out += "}\r\n";
            open.pop_back();
        }
    }
    return out;
}
