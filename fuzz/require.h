#pragma once

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// What a reader's result must always hold; a breach is a finding, kept by
// the fuzzer like a crash.
inline void require(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Text handed on to C libraries (Qt's font matching, fontconfig) that came
// out of inputBytes bytes of another program's data.
inline void requirePassableText(const QString &text, size_t inputBytes, const char *what)
{
    require(!text.contains(QChar(u'\0')), what);
    require(static_cast<size_t>(text.size()) <= std::max<size_t>(inputBytes, 16), what);
}
