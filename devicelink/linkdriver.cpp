#include "linkdriver.h"

#include "serialline.h"

#include <QTimer>

namespace {

QTimer* singleShotTimer(QObject* parent, const char* name, int interval)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setSingleShot(true);
    timer->setInterval(interval);
    return timer;
}

} // namespace

LinkDriver::LinkDriver(const DeviceProfile& profile, ConfigImage& image, SerialLine& line,
                       LinkHost& host, QObject* parent)
    : QObject(parent), prof(&profile), image(image), line(line), host(host),
      engine(std::make_unique<TransferLink>(profile, image, line, host,
                                            static_cast<LinkControl&>(*this))),
      replyTimer(singleShotTimer(this, "Timer1", TransferLink::replyTimeoutMs)),
      resetTimer(singleShotTimer(this, "resettimer", TransferLink::resetWindowMs)),
      quietTimer(singleShotTimer(this, "quiettimer", TransferLink::quietMs))
{
    // A timeout of 1000 ms must not come early (a coarse timer may fire up to
    // 5 % before its time), nor a few quiet milliseconds early or late.
    for (QTimer* timer : {replyTimer, resetTimer, quietTimer})
        timer->setTimerType(Qt::PreciseTimer);
    connect(replyTimer, &QTimer::timeout, this, [this] { engine->replyTimeout(); });
    connect(resetTimer, &QTimer::timeout, this, [this] { engine->resetWindowEnd(); });
    connect(quietTimer, &QTimer::timeout, this, [this] { engine->quietEnd(); });
    connect(&line, &SerialLine::charactersReceived, this, [this] { engine->receive(); });
}

LinkDriver::~LinkDriver() = default;

void LinkDriver::useProfile(const DeviceProfile& profile)
{
    if (prof == &profile)
        return;
    engine = std::make_unique<TransferLink>(profile, image, line, host,
                                            static_cast<LinkControl&>(*this));
    prof = &profile;
}

void LinkDriver::armReplyTimer()
{
    replyTimer->start(TransferLink::replyTimeoutMs);
}

void LinkDriver::stopReplyTimer()
{
    replyTimer->stop();
}

void LinkDriver::startResetTimer()
{
    resetTimer->start(TransferLink::resetWindowMs);
}

void LinkDriver::stopResetTimer()
{
    resetTimer->stop();
}

void LinkDriver::armQuietTimer(int ms)
{
    quietTimer->start(ms);
}

void LinkDriver::stopQuietTimer()
{
    quietTimer->stop();
}

void LinkDriver::progressed(const TransferProgress& progress)
{
    emit progressChanged(progress);
}

void LinkDriver::ended()
{
    emit finished(engine->outcome());
}
