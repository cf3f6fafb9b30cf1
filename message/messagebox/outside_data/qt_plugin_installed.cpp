#include "outside_data/qt_plugin_installed.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>
#include <QtGlobal>

bool qtPluginInstalled(const QString &kind, const QString &fileNamePattern)
{
    QStringList folders;
    if (kind == QLatin1String("platforms")) {
        folders = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    }
    const QStringList pluginPaths = qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    for (const QString &path : pluginPaths) {
        folders.append(path + u'/' + kind);
    }
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath) + u'/' + kind);
    for (const QString &folder : folders) {
        if (!QDir(folder).entryList({fileNamePattern}, QDir::Files).isEmpty()) {
            return true;
        }
    }
    return false;
}
