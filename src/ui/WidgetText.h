// The widget border of the Shift-JIS texts.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// A byte that forms no Shift-JIS character is shown as U+FFFD; the rest of
// the text stays readable.
QString ToQString(std::string_view sjis);

// A name from outside (a record of an archive) as the window shows it: each
// byte that forms no character as "<xNN>", as the reports show a name's
// stray bytes, so two names never look alike and none shows empty.
QString ToShownName(std::string_view sjis);

// Empty when the text holds a character Shift-JIS cannot hold.
std::optional<std::string> FromQString(const QString& text);

// The characters of `text` that Shift-JIS cannot hold, each once, by code
// point ("U+00A5 U+D55C"): the box that names them is itself Shift-JIS.
std::string UnheldCharacters(const QString& text);

// A caption written as a UTF-8 literal, checked to have a Shift-JIS form as
// every text of the program has, for a widget.
QString Jp(const char* utf8);
