#pragma once

#include <fontconfig/fontconfig.h>

// Where a font folder's cache is missing or out of date (a folder made or
// changed after the system's caches were built), fontconfig reads the folder
// and writes a cache for it into the first cache folder it can write to.
// Where it can write to none, as for an ordinary user whose HOME does not
// exist or cannot be written (env -i, a service user's /nonexistent, another
// user's home after sudo without -H), it says "Fontconfig error: No writable
// cache directories" on standard error, at every start. The fonts are read
// all the same, and this window keeps no files of its own. So the
// configuration names one more cache folder, last: /dev/null, which every
// user may write to and which can hold no file. Fontconfig's search ends
// there and its write fails without a word; a cache folder the user can
// write comes first and is still used.
//
// Can go when fontconfig stops saying so where it cannot cache (2.14, 2.15
// and 2.17 say so).
//
// The user's fontconfig configuration with its fonts, or nullptr.
FcConfig *fontconfigQuietAboutUnwritableCaches();
