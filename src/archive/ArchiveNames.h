// Names between the file system and the archive. The archive records relative
// names in Shift-JIS with '\' between the parts; on this platform names are
// UTF-8 with '/'. Both directions are strict: a name that cannot make the
// round trip is refused, never approximated, and a name read from an archive
// can only ever reach a path below the restore target.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class NameProblem {
    None,
    Backslash,    // a '\' inside a native name would split it in the archive
    NotShiftJis,  // a character Shift-JIS cannot hold
};

// The archive name of a native relative path ("dir/name"), or the reason it has none.
NameProblem ToArchiveName(std::string_view relative, std::string& archiveName);

// A native name in Shift-JIS for masks and messages: a character Shift-JIS
// cannot hold becomes `?` for masks, "<U+XXXX>" (or "<xNN>" for a stray byte) for messages.
std::string MaskName(std::string_view native);
std::string DisplayName(std::string_view native);

// The parts of an archive name, in Shift-JIS and native form.
struct TNameParts {
    std::vector<std::string> Sjis;
    std::vector<std::string> Native;
};

// Splits at every '\' that is not the second byte of a double-byte character;
// none when a part is empty, "." or "..", holds this platform's separator, or
// is not valid Shift-JIS.
std::optional<TNameParts> SplitArchiveName(std::string_view name);
