// The tree section of the configuration file: one root element with its values
// and descendants. The grammar is tolerant: a missing "{" leaves an element
// without body, stray bytes in a body are skipped, and the end of the bytes
// closes every open string and element.
#pragma once

#include <string>

class ConfigScanner;
class TVELConfigElement;

// The names a value and a child element bear until their own name is read;
// a load that stops at a duplicate name leaves one of them in the tree.
extern const std::string kProvisionalValueName;
extern const std::string kProvisionalElementCaption;

// Skips blanks and takes one byte; when it is "[" the root element is read
// into `root`, otherwise that byte is simply consumed. Duplicate names raise
// the tree's errors and leave what was read so far. True when the end of the
// bytes, not the file's own bytes, completed the root: the file stops inside
// an element.
bool ReadTreeSection(ConfigScanner& in, TVELConfigElement& root);
