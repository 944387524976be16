// The change commands a configuration file may carry after its tree: each is a
// six-byte word (any letter case), its arguments and ";". The replay applies
// them in order and ends quietly at the end of the bytes, at a missing
// argument or at a missing ";"; errors of the tree operations reach the caller.
#pragma once

class ConfigScanner;
class TVELConfigFile;

void ReplayCommands(ConfigScanner& in, TVELConfigFile& file);
