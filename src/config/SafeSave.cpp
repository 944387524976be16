/*
 * Both overloads end in one sequence: create a pending file, write all bytes, commit. Each failing
 * step becomes an exception carrying the file's displayed name.
 */
#include "config/SafeSave.h"

#include "config/ConfigExceptions.h"
#include "platform/PendingFile.h"
#include "util/Encoding.h"

namespace {

[[noreturn]] void RaiseCreateError(const std::string& fileName) {
    throw EFCreateError(fileName + SjisLiteral(" ← ファイルを作成出来ません。"));
}

[[noreturn]] void RaiseWriteError(const std::string& fileName) {
    throw EFWriteError(fileName + SjisLiteral(" ← ファイルに書き込めません。"));
}

}  // namespace

void SaveFileSafely(const std::string& fileName, std::string_view bytes) {
    std::optional<std::filesystem::path> native = NativePath(fileName);
    // A name with no native form is reported as a failed creation, before any file is touched.
    if (!native) RaiseCreateError(fileName);
    SaveFileSafely(*native, fileName, bytes);
}

void SaveFileSafely(const std::filesystem::path& native, const std::string& fileName, std::string_view bytes) {
    TPendingFile pending;
    if (!pending.Create(native, PendingTarget::Update)) RaiseCreateError(fileName);
    // The order matters: a failed write short-circuits past Commit, so incomplete bytes never
    // replace the target.
    if (!pending.Handle().WriteAll(bytes.data(), bytes.size()) || !pending.Commit()) RaiseWriteError(fileName);
}
