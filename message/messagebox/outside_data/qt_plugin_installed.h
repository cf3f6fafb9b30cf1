#pragma once

#include <QString>

// Whether Qt would find a plugin of this kind ("platforms",
// "platformthemes") whose file name matches the pattern, looking where Qt
// looks: QT_QPA_PLATFORM_PLUGIN_PATH for platforms, then each folder of
// QT_PLUGIN_PATH, then Qt's own plugin folder. Only looked at, never loaded.
//
// Stays with its readers: Qt has no public way to ask whether a plugin is
// installed without loading it.
bool qtPluginInstalled(const QString &kind, const QString &fileNamePattern);
