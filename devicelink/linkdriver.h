#pragma once

#include "linkcontrol.h"
#include "transferlink.h"

#include <QObject>
#include <memory>

class FineTimer;
class QTimer;

// Runs a TransferLink in real time: owns its reply, reset and quiet timers
// (objectNames "Timer1", "resettimer", "quiettimer") and feeds it the line's
// received characters and failures. A window or rk5ctl starts transfers through link() and
// listens to progressChanged and finished.
class LinkDriver : public QObject, private LinkControl
{
    Q_OBJECT
public:
    LinkDriver(const DeviceProfile& profile, ConfigImage& image, SerialLine& line, LinkHost& host,
               QObject* parent = nullptr);
    ~LinkDriver() override;

    TransferLink& link() { return *engine; }
    const TransferLink& link() const { return *engine; }
    const DeviceProfile& profile() const { return *prof; }
    // Another device's protocol on the same line, image and host; only between transfers.
    void useProfile(const DeviceProfile& profile);

Q_SIGNALS:
    void progressChanged(const TransferProgress& progress);
    // A transfer or reset window is over; link().outcome() says how.
    void finished(const Outcome& outcome);

private:
    // LinkControl
    void armReplyTimer() override;
    void stopReplyTimer() override;
    void startResetTimer() override;
    void stopResetTimer() override;
    void armQuietTimer(int ms) override;
    void stopQuietTimer() override;
    void progressed(const TransferProgress& progress) override;
    void ended() override;

    const DeviceProfile* prof;
    ConfigImage& image;
    SerialLine& line;
    LinkHost& host;
    std::unique_ptr<TransferLink> engine;
    QTimer* replyTimer;
    // When the latest request's reply window ends; replyTimer runs out no earlier.
    QTimer* resetTimer;
    FineTimer* quietTimer;
};
