// Preloaded into the program for a reference run: refuses the one rule the
// program adds to fontconfig, so that Qt sees every installed face, as it
// would by itself. Each refusal creates the file BREVANTO_RULE_REFUSED_MARK
// names, so that a test can tell that the rule was asked for and refused.
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

extern "C" FcBool FcConfigParseAndLoadFromMemory(FcConfig *, const FcChar8 *, FcBool)
{
    if (const char *mark = std::getenv("BREVANTO_RULE_REFUSED_MARK")) {
        const int file = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (file >= 0) {
            close(file);
        }
    }
    return FcFalse;
}
