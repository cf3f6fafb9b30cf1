#include "fonts/quiet_about_unwritable_font_caches.h"

FcConfig *fontconfigQuietAboutUnwritableCaches()
{
    FcConfig *config = FcInitLoadConfig();
    if (config == nullptr) {
        return nullptr;
    }
    // Refused, the configuration is as fontconfig would load it.
    FcConfigParseAndLoadFromMemory(
        config, reinterpret_cast<const FcChar8 *>("<fontconfig><cachedir>/dev/null</cachedir></fontconfig>"), FcFalse);
    if (!FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}
