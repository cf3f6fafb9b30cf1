#pragma once

#include <QString>
#include <QStringList>

// Whether Qt would find a plugin of this kind ("platforms",
// "platformthemes") in one of these files, looking where Qt looks:
// QT_QPA_PLATFORM_PLUGIN_PATH for platforms, then each folder of
// QT_PLUGIN_PATH, then Qt's own plugin folder. Only looked at, never loaded;
// whole file names, since a name pattern would start Qt's regular
// expression engine (half a megabyte) for this alone.
//
// Stays with its readers: Qt has no public way to ask whether a plugin is
// installed without loading it.
bool qtPluginInstalled(const QString &kind, const QStringList &fileNames);
