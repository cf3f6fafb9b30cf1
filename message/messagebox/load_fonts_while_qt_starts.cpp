#include "load_fonts_while_qt_starts.h"

#include <fontconfig/fontconfig.h>

#include <thread>

void startLoadingFontsWhileQtStarts()
{
    // FcInit is safe to call from two threads: whichever finishes second
    // keeps the first one's configuration. Detached, so that any way out of
    // the program, even while it still runs, ends it with the process.
    std::thread([] { FcInit(); }).detach();
}
