#include "messages/quiet_about_the_callers_environment.h"

#include <QLatin1String>
#include <QtGlobal>

bool isNoticeAboutTheCallersEnvironment(const char *category, const QString &text)
{
    // Said without a category of their own.
    if (category != nullptr && qstrcmp(category, "default") != 0) {
        return false;
    }
    // No XDG_RUNTIME_DIR, or one Qt will not use (wrong mode or owner).
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
        text.startsWith(QLatin1String("QStandardPaths: wrong permissions on runtime directory")) ||
        text.startsWith(QLatin1String("QStandardPaths: runtime directory"))) {
        return true;
    }
    // No UTF-8 locale: Qt 6.8 on switches LC_CTYPE to one and says so.
    return text.startsWith(QLatin1String("Detected locale \"")) && text.contains(QLatin1String("which is not UTF-8"));
}
