#pragma once

#include "devicelink/deviceprofile.h"

#include <QList>
#include <QString>

enum class InfoColour { Black, Red };

// What the user started.
enum class Transfer { Readout, Comparison, Programming, Reset };

// Where a running transfer stands.
enum class TransferPhase {
    Idle,
    Settling,    // waiting for a quiet line before the first request
    SystemData,  // reading the system data block
    Readout,     // reading the image
    Programming, // writing cells, each confirmed by its echo
    Verify,      // reading the programmed image back
    Reset,       // the reset window
};

// Progress of a running transfer: the byte whose reply is awaited and the
// phase's count, and the gauge's percentage.
struct TransferProgress
{
    Transfer transfer = Transfer::Readout;
    TransferPhase phase = TransferPhase::Idle;
    int position = 0;
    int total = 0;
    int percent = 0;
};

// How a transfer ended.
struct Outcome
{
    enum class Kind {
        Ok,
        NoReply,       // `position`: the request that got no reply
        EchoRefused,   // `position`: the cell whose echo did not confirm it
        WrongDevice,   // `deviceCode`: the code the device sent
        VerifyFailed,  // `cells`: the cells whose readback differs
        ChecksumError, // the image read has a wrong checksum
        PortFailed,    // `port` would not open; `cause` says why
        LineBusy,      // the device never went quiet before the first request
        Disturbed,     // more bytes came than were asked for, again after one retry;
                       // `position`: where it was found, -1 when that cannot be known
        LineLost,      // the port failed while open (adapter pulled); `port`, `cause`
        Interrupted,   // a reset (or the user) cut programming or its verify short
    };

    Kind kind = Kind::Ok;
    Transfer transfer = Transfer::Readout;
    TransferPhase phase = TransferPhase::Idle; // where the transfer stood when it ended
    int position = 0;
    int deviceCode = 0;
    QList<int> cells;
    QString port;
    QString cause;

    bool ok() const { return kind == Kind::Ok; }
};

// What the info line shows, and the cause shown under it.
struct InfoLine
{
    QString text;
    InfoColour colour = InfoColour::Black;
    QString detail;
};

// The phase message, in double quotes ("read system data").
QString phaseText(TransferPhase phase);
// The one place where an outcome becomes words and a colour.
InfoLine infoLine(const Outcome& outcome, const DeviceProfile& profile);
// One line of the system data listing: " 0:  016   00010000".
QString sysListingLine(int index, std::uint8_t value);
