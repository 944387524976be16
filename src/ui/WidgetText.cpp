/*
 * Carries texts between Shift-JIS bytes and QString by way of UTF-8. Towards the widgets a
 * conversion cannot fail: Converted replaces what has no form, in the way its caller chooses. From
 * the widgets it can fail, and UnheldCharacters then finds the characters to blame.
 */
#include "ui/WidgetText.h"

#include "util/Encoding.h"
#include "util/Sjis.h"

#include <QList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// `substitute` shows the bytes of a character Shift-JIS does not define.
template <typename Substitute>
QString Converted(std::string_view sjis, Substitute substitute) {
    // Most of the work ends here when the whole text converts; the loop is for texts where some
    // character does not, so that one costs only itself.
    if (auto utf8 = SjisToUtf8(sjis)) return QString::fromStdString(*utf8);
    QString shown;
    for (std::size_t pos = 0; pos < sjis.size();) {
        // A lead byte takes the next byte only when that can follow it, so a
        // stray lead byte never swallows the ';' or letter after it.
        std::size_t length = SjisCharLength(sjis, pos);
        if (length == 2 && !IsSjisTrailByte(static_cast<unsigned char>(sjis[pos + 1]))) length = 1;
        auto one = SjisToUtf8(sjis.substr(pos, length));
        // An undefined double-byte character arrives as two bytes: ToQString shows one mark for
        // it, ToShownName two escapes.
        shown += one ? QString::fromStdString(*one) : substitute(sjis.substr(pos, length));
        pos += length;
    }
    return shown;
}

}  // namespace

QString ToQString(std::string_view sjis) {
    return Converted(sjis, [](std::string_view) { return QString(QChar::ReplacementCharacter); });
}

QString ToShownName(std::string_view sjis) {
    return Converted(sjis, [](std::string_view bytes) {
        QString escaped;
        for (const char byte : bytes) {
            char text[8];
            // The cast keeps a byte such as 0x81 from being sign-extended to FFFFFF81 where char
            // is signed.
            std::snprintf(text, sizeof text, "<x%02X>", static_cast<unsigned char>(byte));
            escaped += QString::fromLatin1(text);
        }
        return escaped;
    });
}

std::optional<std::string> FromQString(const QString& text) { return Utf8ToSjis(text.toStdString()); }

QString Jp(const char* utf8) { return ToQString(SjisLiteral(utf8)); }

std::string UnheldCharacters(const QString& text) {
    std::vector<char32_t> unheld;
    // UCS-4 makes a surrogate pair one character, so it is tested and named whole.
    for (const char32_t c : text.toUcs4()) {
        if (FromQString(QString::fromUcs4(&c, 1))) continue;
        if (std::find(unheld.begin(), unheld.end(), c) == unheld.end()) unheld.push_back(c);
    }
    std::string named;
    for (const char32_t c : unheld) {
        char code[16];
        std::snprintf(code, sizeof code, "%sU+%04X", named.empty() ? "" : " ", static_cast<unsigned>(c));
        named += code;
    }
    return named;
}
