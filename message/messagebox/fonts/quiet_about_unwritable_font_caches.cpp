#include "fonts/quiet_about_unwritable_font_caches.h"

#include <sys/stat.h>

FcConfig *fontconfigQuietAboutUnwritableCaches()
{
    FcConfig *config = FcInitLoadConfig();
    if (config == nullptr) {
        return nullptr;
    }
    // Only the device: where /dev/null is missing, fontconfig would make a
    // folder of that name. Refused, the configuration is fontconfig's own.
    struct stat device = {};
    if (stat("/dev/null", &device) == 0 && S_ISCHR(device.st_mode)) {
        FcConfigParseAndLoadFromMemory(
            config, reinterpret_cast<const FcChar8 *>("<fontconfig><cachedir>/dev/null</cachedir></fontconfig>"),
            FcFalse);
    }
    if (!FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}
