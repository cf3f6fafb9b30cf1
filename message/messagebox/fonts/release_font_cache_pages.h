#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// Fontconfig maps each font folder's cache file whole, and choosing the
// window's family reads every face in it: with the 1,700 faces of Noto's one
// folder, 3 MB of cache pages stayed in the process for as long as the
// window was up. Once the window's text is laid out they are not read again,
// and where they come back they come from the page cache, since such a
// mapping is a read-only view of a file.
//
// Call once the window is shown. Releases the pages of the read-only shared
// file mappings that hold the faces fontconfig now lists; any other memory
// stays as it is.
//
// Can go when fontconfig stops mapping each folder's cache whole, or Qt
// chooses a family without reading every face (fontconfig and Qt of Debian 12,
// 13 and testing do both).
void releaseFontCachePages();

// The same for the mappings that hold these addresses.
void releaseFontCachePagesHolding(const std::vector<const void *> &faces);

using AddressRange = std::pair<std::uintptr_t, std::uintptr_t>;

// From the text of /proc/self/maps: the ranges of read-only shared file
// mappings that hold at least one of the addresses, each once.
std::vector<AddressRange> sharedFileMappingsHolding(std::string_view maps,
                                                    const std::vector<std::uintptr_t> &addresses);
