/*
 * Builds the list of folders in search order, then tests each file name in each folder and stops
 * at the first that exists.
 */
#include "outside_data/qt_plugin_installed.h"

#include <QFile>
#include <QLibraryInfo>
#include <QtGlobal>

bool qtPluginInstalled(const QString &kind, const QStringList &fileNames)
{
    QStringList folders;
    if (kind == QLatin1String("platforms")) {
        // These folders hold the platform plugins directly, so unlike the entries below they get
        // no subfolder for the kind.
        folders = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    }
    const QStringList pluginPaths = qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    for (const QString &path : pluginPaths) {
        folders.append(path + u'/' + kind);
    }
    folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath) + u'/' + kind);
    for (const QString &folder : folders) {
        for (const QString &fileName : fileNames) {
            if (QFile::exists(folder + u'/' + fileName)) {
                return true;
            }
        }
    }
    return false;
}
