/*
 * Installs a Qt message handler once. It swallows the missing-runtime-folder warning and passes
 * every other message to the handler it replaced, or prints the message itself when there was
 * none.
 */
#include "rk5ctl/quietruntime.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace {

QtMessageHandler previous = nullptr;

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (previous) {
        previous(type, context, message);
        return;
    }
    std::fputs((message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

void dropMissingRuntimeFolderWarning()
{
    if (previous)
        return;
    previous = qInstallMessageHandler(filter);
}
