#include "devicelink/linkdriver.h"

#include "devicelink/finetimer.h"
#include "devicelink/serialline.h"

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

class LinkDriver::Relay : public TransferListener
{
public:
    // Without a listener of its own the driver's signals are all there is: the
    // events then go to a listener that does nothing.
    Relay(LinkDriver& driver, TransferListener* listener)
        : driver(driver), listener(listener ? *listener : nobody)
    {
    }

    void lineTaken(bool taken) override { listener.lineTaken(taken); }
    void phaseStarted(TransferPhase phase) override { listener.phaseStarted(phase); }
    void progressed(const TransferProgress& progress) override
    {
        listener.progressed(progress);
        emit driver.progressChanged(progress);
    }
    void replied() override { listener.replied(); }
    void systemDataRead(const SysDataArray& block, int count) override
    {
        listener.systemDataRead(block, count);
        emit driver.systemDataRead();
    }
    void firmwareChecked(bool tooOld) override { listener.firmwareChecked(tooOld); }
    void imageRead(Transfer transfer) override { listener.imageRead(transfer); }
    void finished(const Outcome& outcome) override
    {
        listener.finished(outcome);
        emit driver.finished(outcome);
    }

private:
    inline static TransferListener nobody;
    LinkDriver& driver;
    TransferListener& listener;
};

LinkDriver::LinkDriver(const DeviceProfile& profile, ConfigImage& image, SerialLine& line,
                       TransferListener* listener, QObject* parent)
    : QObject(parent), prof(&profile), image(image), line(line),
      relay(std::make_unique<Relay>(*this, listener)),
      engine(std::make_unique<TransferLink>(profile, image, line, static_cast<LinkControl&>(*this),
                                            *relay)),
      replyTimer(singleShotTimer(this, "Timer1", TransferLink::replyTimeoutMs)),
      resetTimer(singleShotTimer(this, "resettimer", TransferLink::resetWindowMs)),
      quietTimer(new FineTimer(this))
{
    // A timeout of 1000 ms must not come early (a coarse timer may fire up to
    // 5 % before its time). The quiet waits are a few milliseconds, which a
    // Qt timer may overrun by up to one: they sleep on a finer timer.
    for (QTimer* timer : {replyTimer, resetTimer})
        timer->setTimerType(Qt::PreciseTimer);
    quietTimer->setObjectName(QStringLiteral("quiettimer"));
    connect(replyTimer, &QTimer::timeout, this, [this] { engine->replyTimeout(); });
    connect(resetTimer, &QTimer::timeout, this, [this] { engine->resetWindowEnd(); });
    connect(quietTimer, &FineTimer::timeout, this, [this] { engine->quietEnd(); });
    connect(&line, &SerialLine::charactersReceived, this, [this] { engine->receive(); });
    connect(&line, &SerialLine::lineError, this,
            [this](const QString& cause) { engine->lineFailed(cause); });
}

LinkDriver::~LinkDriver() = default;

void LinkDriver::useProfile(const DeviceProfile& profile)
{
    if (prof == &profile)
        return;
    engine = std::make_unique<TransferLink>(profile, image, line, static_cast<LinkControl&>(*this),
                                            *relay);
    prof = &profile;
}

void LinkDriver::armReplyTimer()
{
    // Every request gets a whole reply window.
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
    quietTimer->start(std::chrono::milliseconds(ms));
}

void LinkDriver::stopQuietTimer()
{
    quietTimer->stop();
}
