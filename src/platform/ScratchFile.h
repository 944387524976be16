// The compressor's scratch file: an anonymous read/write file in the scratch
// directory (TEMP, then TMPDIR, then /tmp), gone once closed.
#pragma once

#include <cstdio>

// Null when the file cannot be made.
std::FILE* OpenScratchFile();
void CloseScratchFile(std::FILE* stream);
