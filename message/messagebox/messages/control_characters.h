#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text that another program may have written reaches standard error as
// text: a control character goes out as \xHH, never as a terminal control.
// This is the one escaper of standard error; all of it is async-signal-safe
// but shownAsText.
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

// Bytes as they stream out, each control character shown: C0 (line ends
// and tabs kept where asked), DEL, and C1 as UTF-8 writes it (C2 80 to C2
// 9F, shown as its second byte).
class ControlCharactersShown
{
  public:
    explicit ControlCharactersShown(bool keepLineEndsAndTabs)
        : keep(keepLineEndsAndTabs)
    {
    }

    // What BYTE shows as, written to OUT (room for 5); returns how many. A
    // C2 byte is held back until the next one says what it starts.
    size_t next(unsigned char byte, char out[5])
    {
        const bool c1 = afterC2 && byte >= 0x80 && byte <= 0x9f;
        size_t used = 0;
        if (afterC2 && !c1) {
            out[used++] = '\xc2';
        }
        afterC2 = byte == 0xc2 && !c1;
        if (afterC2) {
            return used;
        }
        return used + (c1 ? escapedByte(byte, out + used) : shownByte(byte, keep, out + used));
    }

    // What a C2 byte held back at the end shows as (room for 1).
    size_t end(char out[1])
    {
        const bool held = afterC2;
        afterC2 = false;
        if (held) {
            out[0] = '\xc2';
        }
        return held ? 1 : 0;
    }

  private:
    bool keep;
    bool afterC2 = false;
};

inline std::string shownAsText(std::string_view text, bool keepLineEndsAndTabs)
{
    ControlCharactersShown shown(keepLineEndsAndTabs);
    std::string out;
    char bytes[5];
    for (const char c : text) {
        out.append(bytes, shown.next(static_cast<unsigned char>(c), bytes));
    }
    out.append(bytes, shown.end(bytes));
    return out;
}
