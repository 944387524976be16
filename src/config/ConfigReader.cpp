#include "config/ConfigReader.h"

#include <vector>

#include "config/ConfigScanner.h"
#include "config/VelConfig.h"
#include "util/Encoding.h"

// The rename from a placeholder checks the name for duplicates.
const std::string kProvisionalValueName = "--VELCFG_V--";
const std::string kProvisionalElementCaption = "--VELCFG_E--";

namespace {

const std::string& ValueWithoutText() {
    static const std::string text = SjisLiteral("(なし)");
    return text;
}

// Reads the caption after "[" and the "{" that opens the body; false when the
// element has no body.
bool ReadHeader(ConfigScanner& in, TVELConfigElement& element) {
    element.SetCaption(in.ReadString(']'));
    in.SkipBlanks();
    return in.Get() == '{';
}

// Reads a value after its "<": the name, then one or more adjacent quoted
// pieces. A value without a quoted text keeps the placeholder text and ends
// its element; returns false in that case.
bool ReadValue(ConfigScanner& in, TVELConfigValue& value) {
    value.SetName(in.ReadString('>'));
    in.SkipBlanks();
    if (in.Get() != '"') return false;
    value.SetText(in.ReadString('"'));
    for (;;) {
        in.SkipBlanks();
        if (in.Peek() != '"') return true;
        in.Get();
        value.Append(in.ReadString('"'));
    }
}

}  // namespace

// The open elements live on a heap stack rather than the call stack, so any
// depth of nesting in the file is safe. A complete root ends at a byte of the
// file: its "}", or the byte found where its "{" or a value's text should be.
// Only a step with something still open ever takes the end, so a scanner that
// met the end inside the root means a cut file.
bool ReadTreeSection(ConfigScanner& in, TVELConfigElement& root) {
    in.SkipBlanks();
    if (in.Get() != '[') return false;
    std::vector<TVELConfigElement*> open;
    if (ReadHeader(in, root)) open.push_back(&root);
    while (!open.empty()) {
        TVELConfigElement* element = open.back();
        in.SkipBlanks();
        switch (in.Get()) {
            case '<':
                if (!ReadValue(in, *element->AddValue(kProvisionalValueName, ValueWithoutText()))) open.pop_back();
                break;
            case '[': {
                TVELConfigElement* child = element->AddElement(kProvisionalElementCaption);
                if (ReadHeader(in, *child)) open.push_back(child);
                break;
            }
            case '}':
            case ConfigScanner::kEnd:
                open.pop_back();
                break;
            default:
                break;
        }
    }
    return in.ReachedEnd();
}
