#pragma once

#include <cstddef>

// Text that another program may have written reaches standard error as
// text: a control character goes out as \xHH, never as a terminal control.
// Both are async-signal-safe.
//
// Stays with its users (messages/).

// BYTE's four-character escape, written to OUT; returns 4.
inline size_t escapedByte(unsigned char byte, char out[4])
{
    static const char hex[] = "0123456789abcdef";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = hex[byte >> 4];
    out[3] = hex[byte & 0xf];
    return 4;
}

// BYTE as it is, or escaped when it is a C0 control or DEL (line ends and
// tabs kept where asked); returns how many characters went to OUT.
inline size_t shownByte(unsigned char byte, bool keepLineEndsAndTabs, char out[4])
{
    const bool kept = keepLineEndsAndTabs && (byte == '\n' || byte == '\t');
    if ((byte >= 0x20 && byte != 0x7f) || kept) {
        out[0] = static_cast<char>(byte);
        return 1;
    }
    return escapedByte(byte, out);
}
