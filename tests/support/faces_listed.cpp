// Preloaded into the program: writes the faces that fontconfig lists to Qt
// when Qt first fills its font database, one line each ("family<TAB>file"),
// into the file BREVANTO_FACES_LISTED names, so that a test can compare what
// Qt saw with what fc-list shows. Only the first listing is written: later
// ones (an application font, say) are not the database's.
#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<bool> written{false};

void writeAll(int file, const char *text)
{
    for (size_t left = std::strlen(text); left > 0;) {
        const ssize_t count = write(file, text, left);
        if (count <= 0) {
            return;
        }
        text += count;
        left -= static_cast<size_t>(count);
    }
}

void writeFaces(const FcFontSet *faces)
{
    const char *path = std::getenv("BREVANTO_FACES_LISTED");
    if (path == nullptr || faces == nullptr || written.exchange(true)) {
        return;
    }
    // Written beside it, then renamed: a test never reads half a list.
    char writing[4096];
    if (std::strlen(path) + 9 > sizeof writing) {
        return;
    }
    std::strcpy(writing, path);
    std::strcat(writing, ".writing");
    const int file = open(writing, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        return;
    }
    for (int index = 0; index < faces->nfont; ++index) {
        FcChar8 *family = nullptr;
        FcChar8 *fileName = nullptr;
        FcPatternGetString(faces->fonts[index], FC_FAMILY, 0, &family);
        FcPatternGetString(faces->fonts[index], FC_FILE, 0, &fileName);
        writeAll(file, family != nullptr ? reinterpret_cast<const char *>(family) : "");
        writeAll(file, "\t");
        writeAll(file, fileName != nullptr ? reinterpret_cast<const char *>(fileName) : "");
        writeAll(file, "\n");
    }
    close(file);
    rename(writing, path);
}

} // namespace

extern "C" FcFontSet *FcFontList(FcConfig *config, FcPattern *pattern, FcObjectSet *objects)
{
    using List = FcFontSet *(*)(FcConfig *, FcPattern *, FcObjectSet *);
    static const auto next = reinterpret_cast<List>(dlsym(RTLD_NEXT, "FcFontList"));
    FcFontSet *faces = next(config, pattern, objects);
    writeFaces(faces);
    return faces;
}
