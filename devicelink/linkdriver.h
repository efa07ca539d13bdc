#pragma once

#include "devicelink/linkcontrol.h"
#include "devicelink/transferlink.h"
#include "devicelink/transferlistener.h"

#include <QObject>
#include <memory>

class FineTimer;
class QTimer;

// Runs a TransferLink in real time: owns its reply, reset and quiet timers
// (objectNames "Timer1", "resettimer", "quiettimer") and feeds it the line's
// received characters and failures. A window or rk5ctl starts transfers through
// link(). Every event of the link goes to `listener` (a window's presenter),
// then to the signals below, for code that waits in an event loop.
class LinkDriver : public QObject, private LinkControl
{
    Q_OBJECT
public:
    LinkDriver(const DeviceProfile& profile, ConfigImage& image, SerialLine& line,
               TransferListener* listener = nullptr, QObject* parent = nullptr);
    ~LinkDriver() override;

    TransferLink& link() { return *engine; }
    const TransferLink& link() const { return *engine; }
    const DeviceProfile& profile() const { return *prof; }
    // Another device's protocol on the same line, image and listener; only between transfers.
    void useProfile(const DeviceProfile& profile);

Q_SIGNALS:
    void progressChanged(const TransferProgress& progress);
    // A system data block is in (TransferListener::systemDataRead).
    void systemDataRead();
    // A transfer, a reset or an attempt to start one is over; link().outcome() says how.
    void finished(const Outcome& outcome);

private:
    // LinkControl
    void armReplyTimer() override;
    void stopReplyTimer() override;
    void startResetTimer() override;
    void stopResetTimer() override;
    void armQuietTimer(int ms) override;
    void stopQuietTimer() override;

    // The link's listener: passes each event on to `listener` and the signals.
    class Relay;

    const DeviceProfile* prof;
    ConfigImage& image;
    SerialLine& line;
    std::unique_ptr<Relay> relay;
    std::unique_ptr<TransferLink> engine;
    QTimer* replyTimer;
    QTimer* resetTimer;
    FineTimer* quietTimer;
};
