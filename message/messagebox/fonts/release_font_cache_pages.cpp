/*
 * Hands back the resident pages of the mapped files that hold fontconfig's listed faces, leaving
 * the mappings in place. The address of each listed face is collected, the process's own memory
 * map is read as text, and a range is released when it passes the strict filter in
 * sharedFileMappingsHolding and holds one of those addresses. The parsing touches no process
 * state, so it can be run on any map text.
 */
#include "fonts/release_font_cache_pages.h"

#include <fontconfig/fontconfig.h>
#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Consumes the field from the caller's view, so successive calls walk the columns. A run of spaces
// counts as one separator, and an exhausted line gives an empty field.
std::string_view nextField(std::string_view &line)
{
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const auto end = std::min(line.find(' '), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

// The whole text must be hexadecimal: "7f3g" stops at the g and is refused, though value may
// already have been written.
bool parseHex(std::string_view text, std::uintptr_t &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

} // namespace

std::vector<AddressRange> sharedFileMappingsHolding(std::string_view maps, const std::vector<std::uintptr_t> &addresses)
{
    std::vector<AddressRange> ranges;
    while (!maps.empty()) {
        const auto lineEnd = std::min(maps.find('\n'), maps.size());
        std::string_view line = maps.substr(0, lineEnd);
        // The inner min covers a last line without a newline, where lineEnd + 1 would reach past
        // the view.
        maps.remove_prefix(std::min(lineEnd + 1, maps.size()));

        // start-end perms offset device inode path
        const std::string_view span = nextField(line);
        const std::string_view permissions = nextField(line);
        nextField(line);
        nextField(line);
        const std::string_view inode = nextField(line);
        const auto dash = span.find('-');
        AddressRange range;
        // Only a view of a file that nobody in the process can write to: its
        // pages always equal the file's, private or anonymous memory never.
        if (dash == std::string_view::npos || !parseHex(span.substr(0, dash), range.first) ||
            !parseHex(span.substr(dash + 1), range.second) || range.first >= range.second || permissions != "r--s" ||
            inode.empty() || inode == "0") {
            continue;
        }
        // The end address is exclusive: 1000-3000 holds 0x2fff but not 0x3000.
        const bool holdsOne = std::any_of(addresses.begin(), addresses.end(), [&](std::uintptr_t address) {
            return address >= range.first && address < range.second;
        });
        if (holdsOne && std::find(ranges.begin(), ranges.end(), range) == ranges.end()) {
            ranges.push_back(range);
        }
    }
    return ranges;
}

void releaseFontCachePagesHolding(const std::vector<const void *> &faces)
{
    std::ifstream file("/proc/self/maps");
    const std::string maps{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::uintptr_t> addresses;
    addresses.reserve(faces.size());
    for (const void *face : faces) {
        addresses.push_back(reinterpret_cast<std::uintptr_t>(face));
    }
    for (const auto &[start, end] : sharedFileMappingsHolding(maps, addresses)) {
        // Pointers into the range stay valid, since the next read faults the page in from the
        // file. On private anonymous memory the same call would replace the data with zeros, hence
        // the strict filter. A failure only leaves the pages resident.
        madvise(reinterpret_cast<void *>(start), end - start, MADV_DONTNEED);
    }
}

void releaseFontCachePages()
{
    std::vector<const void *> faces;
    for (const FcSetName name : {FcSetSystem, FcSetApplication}) {
        if (const FcFontSet *set = FcConfigGetFonts(nullptr, name)) {
            faces.insert(faces.end(), set->fonts, set->fonts + set->nfont);
        }
    }
    releaseFontCachePagesHolding(faces);
}
