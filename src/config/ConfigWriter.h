// The formatted layout of the tree section: one line per element header, value
// and end, indented two spaces per level, every line ending in CR LF. Texts
// holding line feeds are written as one quoted piece per line.
#pragma once

#include <string>

class TVELConfigElement;

std::string FormatConfigTree(const TVELConfigElement& root);
