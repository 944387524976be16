#include "platform/ScratchFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path ScratchDirectory() {
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "/tmp";
}

}  // namespace

std::FILE* OpenScratchFile() {
    // O_TMPFILE makes a file without a name; where the file system lacks it a
    // named file is made and unlinked at once.
    std::filesystem::path directory = ScratchDirectory();
    int descriptor = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0 && errno != ENOENT && errno != ENOTDIR) {
        std::string pattern = (directory / "sorvane-XXXXXX").native();
        descriptor = mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor >= 0) unlink(pattern.c_str());
    }
    if (descriptor < 0) return nullptr;
    std::FILE* stream = fdopen(descriptor, "w+b");
    if (!stream) close(descriptor);
    return stream;
}

void CloseScratchFile(std::FILE* stream) {
    if (stream) std::fclose(stream);
}
