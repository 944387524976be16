// Loads arbitrary bytes as a configuration file. Beyond not crashing, a tree
// that loads must survive a save and a second load unchanged: the written
// bytes read back to a tree that is written the same way again, and never as
// a file cut short.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/ConfigExceptions.h"
#include "config/ConfigWriter.h"
#include "config/VelConfig.h"

namespace {

// Names the reader gives a value or child until it has read the real one; a
// tree holding them as real names cannot always be loaded again.
bool HoldsPlaceholderNames(const TVELConfigElement& element) {
    if (element.Caption() == "--VELCFG_E--") return true;
    for (int32_t i = 0; i < element.ValueCount(); ++i) {
        if (element.Values(i)->Name() == "--VELCFG_V--") return true;
    }
    for (int32_t i = 0; i < element.ElementCount(); ++i) {
        if (HoldsPlaceholderNames(*element.Elements(i))) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TVELConfigFile file;
    try {
        file.LoadFromBuffer(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Exception&) {
        return 0;  // duplicate names and failing commands are errors of the file
    }
    const std::string written = FormatConfigTree(*file.Root());
    TVELConfigFile again;
    try {
        again.LoadFromBuffer(written);
    } catch (const Exception&) {
        if (!HoldsPlaceholderNames(*file.Root())) std::abort();
        return 0;
    }
    if (FormatConfigTree(*again.Root()) != written) std::abort();
    if (again.LoadEnding() != TVELConfigEnding::Complete) std::abort();
    return 0;
}
