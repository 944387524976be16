// The platform's file services the archive code and the runs include under
// their former common name; each has its own header now.
#pragma once

#include "platform/DirectoryListing.h"
#include "platform/FileHandle.h"
#include "platform/FileTimes.h"
#include "platform/PendingFile.h"
#include "platform/ScratchFile.h"
#include "platform/TargetTree.h"
