// Which mappings the program lets go of after choosing its fonts: only
// read-only views of a file (fontconfig's caches), never memory whose
// contents exist only in the process.
#include "fonts/release_font_cache_pages.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct MappingCase {
    const char *name;
    std::string maps;
    std::vector<std::uintptr_t> faces;
    std::vector<AddressRange> released;
};

void PrintTo(const MappingCase &row, std::ostream *out)
{
    *out << row.name;
}

class FontCacheMappingTest : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(FontCacheMappingTest, ReleasesOnlyReadOnlyFileViewsHoldingAFace)
{
    EXPECT_EQ(sharedFileMappingsHolding(GetParam().maps, GetParam().faces), GetParam().released);
}

constexpr const char *kNotoCache = "7f03f5e00000-7f03f612b000 r--s 00000000 fe:00 406066                     "
                                   "/var/cache/fontconfig/9d30fc46a735a1a44812656f2aa5c710-le64.cache-8\n";
constexpr const char *kDejaVuCache = "7f3e38200000-7f3e3820f000 r--s 00000000 fe:00 406070                     "
                                     "/home/user/.cache/fontconfig/2fdf87e123f772164babfb0e39402785-le64.cache-9\n";
constexpr AddressRange kNoto{0x7f03f5e00000, 0x7f03f612b000};
constexpr AddressRange kDejaVu{0x7f3e38200000, 0x7f3e3820f000};

INSTANTIATE_TEST_SUITE_P(
    Maps, FontCacheMappingTest,
    ::testing::Values(
        MappingCase{"CacheHoldingAFace", kNotoCache, {0x7f03f5e31c70}, {kNoto}},
        MappingCase{"CacheHoldingManyFacesOnce", kNotoCache, {0x7f03f5e31c70, 0x7f03f5e40000, 0x7f03f612afff}, {kNoto}},
        MappingCase{
            "TwoCaches", std::string(kNotoCache) + kDejaVuCache, {0x7f3e38200010, 0x7f03f5e00000}, {kNoto, kDejaVu}},
        MappingCase{"CacheHoldingNoFace", kNotoCache, {0x7f3e38200010}, {}},
        MappingCase{"FaceJustPastTheEnd", kNotoCache, {0x7f03f612b000}, {}},
        // fc-cache replaced the file; the mapping still shows the old one.
        MappingCase{"ReplacedCache",
                    "7f03f5e00000-7f03f612b000 r--s 00000000 fe:00 406066 "
                    "/var/cache/fontconfig/9d30fc46a735a1a44812656f2aa5c710-le64.cache-8 (deleted)\n",
                    {0x7f03f5e31c70},
                    {kNoto}},
        // Where mmap is unsafe (a network file system), fontconfig reads the
        // cache into memory: those pages are the only copy.
        MappingCase{
            "CacheReadIntoTheHeap", "55d39c9a1000-55d39cb24000 rw-p 00000000 00:00 0 [heap]\n", {0x55d39c9c1ea0}, {}},
        MappingCase{"AnonymousMemory", "7f91e1000000-7f91e5000000 rw-p 00000000 00:00 0\n", {0x7f91e1000040}, {}},
        MappingCase{"PrivateFileMapping",
                    "7f03fadb5000-7f03fadbc000 r--p 00000000 fe:00 332963 "
                    "/usr/lib/x86_64-linux-gnu/libfontconfig.so.1.12.0\n",
                    {0x7f03fadb5100},
                    {}},
        MappingCase{"WritableSharedFile",
                    "7f91ea00c000-7f91ea053000 rw-s 00000000 00:19 12 /dev/shm/qt_shm\n",
                    {0x7f91ea00c100},
                    {}},
        MappingCase{"MalformedLines",
                    "7f03f5e00000 r--s 0 fe:00 1 /a\nxyz-7f03f612b000 r--s 0 fe:00 1 /a\n"
                    "7f03f612b000-7f03f5e00000 r--s 0 fe:00 1 /a\n\n   \n7f03f5e00000-",
                    {0x7f03f5e31c70},
                    {}},
        MappingCase{"Empty", "", {0x7f03f5e31c70}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

std::size_t residentKilobytesOf(const void *address)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream fields(line);
        if (fields >> std::hex >> start >> dash >> end && dash == '-') {
            inside = wanted >= start && wanted < end;
        } else if (inside && line.rfind("Rss:", 0) == 0) {
            return std::strtoul(line.c_str() + 4, nullptr, 10);
        }
    }
    return 0;
}

// Counted page by page: the kernel may merge an anonymous mapping with its
// neighbours (the sanitizers' own memory), so its smaps entry can be larger.
std::size_t residentPagesIn(void *start, std::size_t size)
{
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((size + pageSize - 1) / pageSize);
    if (mincore(start, size, pages.data()) != 0) {
        return 0;
    }
    std::size_t resident = 0;
    for (const unsigned char page : pages) {
        resident += page & 1;
    }
    return resident;
}

// The real calls on this process's memory: a cache file mapped as fontconfig
// maps it loses its pages and still reads the same; memory that holds the
// only copy of its contents keeps them.
TEST(FontCachePagesTest, ReleasedCacheReadsTheSameAndOtherMemoryIsUntouched)
{
    char path[] = "/tmp/brevanto-font-cache-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    unlink(path);
    const std::size_t size = 64 * 4096;
    std::string contents(size, '\0');
    for (std::size_t index = 0; index < size; ++index) {
        contents[index] = static_cast<char>(index * 7 % 251);
    }
    ASSERT_EQ(write(file, contents.data(), size), static_cast<ssize_t>(size));
    auto *cache = static_cast<const char *>(mmap(nullptr, size, PROT_READ, MAP_SHARED, file, 0));
    close(file);
    ASSERT_NE(cache, MAP_FAILED);
    auto *heap = static_cast<char *>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(heap, MAP_FAILED);
    std::memcpy(heap, contents.data(), size);
    ASSERT_EQ(std::memcmp(cache, contents.data(), size), 0);
    ASSERT_GT(residentKilobytesOf(cache), 0u);

    releaseFontCachePagesHolding({cache + 100, cache + size - 1, heap + 100});

    EXPECT_EQ(residentKilobytesOf(cache), 0u);
    EXPECT_EQ(residentPagesIn(heap, size), size / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(std::memcmp(heap, contents.data(), size), 0);
    EXPECT_EQ(std::memcmp(cache, contents.data(), size), 0);
    munmap(const_cast<char *>(cache), size);
    munmap(heap, size);
}

} // namespace
