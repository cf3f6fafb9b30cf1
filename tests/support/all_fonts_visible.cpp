// Preloaded into the program for a reference run: refuses the one rule the
// program adds to fontconfig, so that Qt sees every installed face, as it
// would by itself.
#include <fontconfig/fontconfig.h>

extern "C" FcBool FcConfigParseAndLoadFromMemory(FcConfig *, const FcChar8 *, FcBool)
{
    return FcFalse;
}
