/*
 * Converts typed text to Shift-JIS and, only when that fails, builds the refusal and shows it in a
 * box. The pieces of the message are joined as Shift-JIS bytes.
 */
#include "ui/TypedText.h"

#include "ui/AppServices.h"
#include "ui/WidgetText.h"
#include "util/Encoding.h"

std::string InField(const char* field) { return SjisLiteral("「") + SjisLiteral(field) + SjisLiteral("」に、"); }

std::string UnheldInputText(const std::string& where, const QString& typed) {
    return where + SjisLiteral("Shift-JIS で表せない文字が含まれています（") + UnheldCharacters(typed) +
           SjisLiteral("）。");
}

std::optional<std::string> TypedText(TAppServices& services, QWidget* owner, const QString& typed,
                                     const std::string& where, const std::string& caption) {
    // Empty input gives an empty string, which is a value and raises no box.
    if (auto sjis = FromQString(typed)) return sjis;
    services.MessageBox(owner, UnheldInputText(where, typed), caption, MB_OK | MB_ICONERROR);
    return std::nullopt;
}
