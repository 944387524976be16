// The backslash pairs of the file's strings, shared by the writer and the
// reader so that both sides use one table.
#pragma once

#include "util/Sjis.h"

// The byte a backslash pair stands for: the control byte of a letter, any
// other byte itself.
inline char UnescapeByte(char letter) {
    switch (letter) {
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        default:
            return letter;
    }
}

// The letter the writer puts after a backslash for a byte that is always
// written as a pair, or 0 for any other byte.
inline char EscapeLetter(char byte) {
    switch (byte) {
        case '\a':
            return 'a';
        case '\b':
            return 'b';
        case '\f':
            return 'f';
        case '\n':
            return 'n';
        case '\r':
            return 'r';
        case '\t':
            return 't';
        case '\v':
            return 'v';
        case '\\':
            return '\\';
        default:
            return 0;
    }
}
