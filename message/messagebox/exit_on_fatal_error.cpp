/*
 * The installed handler lets the previous one print each message first, then ends the process on a
 * fatal one before Qt can abort.
 */
#include "exit_on_fatal_error.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler toolkitHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    toolkitHandler(type, context, text);
    if (type == QtFatalMsg) {
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace

void exitOnFatalError()
{
    toolkitHandler = qInstallMessageHandler(handleMessage);
}
