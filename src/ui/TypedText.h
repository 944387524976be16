// What the user typed reaches the program only as the Shift-JIS bytes it
// converts to exactly. A text holding a character Shift-JIS cannot hold is
// refused with one box, captioned as every input error is, that names each
// such character by code point, so no text is ever handed on half-right.
#pragma once

#include <QString>

#include <optional>
#include <string>

#include "run/RunHost.h"  // InputErrorCaption

class QWidget;
class TAppServices;

// Where a refused text was typed, as the box says it: "「field」に、" for the
// field named by the UTF-8 literal `field`.
std::string InField(const char* field);

// The text of the box that refuses `typed`: `where` (Shift-JIS, such as
// InField(...), or empty), then the sentence that names the characters.
std::string UnheldInputText(const std::string& where, const QString& typed);

// The Shift-JIS form of `typed`. When it has none, the box above, owned by
// `owner`, with an error icon and OK, says so, and nothing is given.
// `caption` is for a dialog whose refusals all carry a caption of their own.
std::optional<std::string> TypedText(TAppServices& services, QWidget* owner, const QString& typed,
                                     const std::string& where, const std::string& caption = InputErrorCaption());
