#pragma once

// outside_data/: reading what other programs left, as data: files, X
// properties, display names, installed Qt plugins.

#include <cstddef>
#include <optional>
#include <string>

// The contents of a file another program wrote (a settings file, the
// machine id), read only when it is a regular file, without blocking, and
// only when it holds at most maxBytes. A link to /dev/zero, a FIFO that
// nobody writes, a device or a file far too large for what it should hold
// would stall the start or fill the memory; they count as no file at all.
//
// Stays: the files it reads are other programs'.
std::optional<std::string> readSmallRegularFile(const std::string &path, size_t maxBytes);
