#include "transferlink.h"

#include "codecs.h"
#include "linkhost.h"
#include "serialline.h"
#include "systembeep.h"

#include <cmath>

namespace {
QString quoted(const char* phase)
{
    return QLatin1Char('"') + QLatin1String(phase) + QLatin1Char('"');
}

int percent(int index, int divisor)
{
    return int(std::lround(index * 100.0 / divisor));
}
} // namespace

TransferLink::TransferLink(const DeviceProfile& profile, ConfigImage& image, SerialLine& line,
                           LinkHost& host)
    : profile(profile), img(image), line(line), host(host)
{}

bool TransferLink::transferRunning() const
{
    return readMode || sysMode || progMode || verifyMode;
}

bool TransferLink::busy() const
{
    return transferRunning() || resetWindow;
}

QString TransferLink::sysListingLine(int index, std::uint8_t value)
{
    return fillString(2, QLatin1Char(' '), index) + QStringLiteral(":  ") +
           fillString(3, QLatin1Char('0'), value) + QStringLiteral("   ") + inttobin(value);
}

bool TransferLink::setupport()
{
    line.close();
    if (!line.open()) {
        // Without this the user would click and see nothing happen.
        systemBeep();
        host.setInfo(QStringLiteral("!!! Fehler bei Öffnen von ") + line.portName() +
                         QStringLiteral(" !!!"),
                     InfoColour::Red);
        host.setInfoDetail(line.errorString());
        return false;
    }
    // Whatever is still on the line (a late reply, a killed run's replies, frames a
    // receiver streamed) would be taken for the first reply.
    line.clearInput();
    xferPos = 0;
    host.setTransferControlsEnabled(false);
    return true;
}

void TransferLink::closeport()
{
    readMode = sysMode = progMode = verifyMode = false;
    compareTarget = nullptr;
    host.showGauge(false);
    host.stopReplyTimer();
    host.setTransferControlsEnabled(true);
}

void TransferLink::transmit(std::uint8_t befehl, std::uint8_t addr, std::uint8_t data)
{
    QByteArray request;
    request.append(char(befehl));
    request.append(char(addr));
    if (befehl == cmdWriteImage)
        request.append(char(data));
    // Only a byte that arrives after the request can be its reply: anything received
    // before it (a stray byte behind the last reply) is dropped, so it cannot shift
    // every later reply by one.
    line.clearInput();
    // A failed write is reported by the line itself; the reply timeout ends the transfer.
    line.transmit(request);
    host.armReplyTimer();
}

void TransferLink::LeseButtonClick()
{
    startReadout(nullptr);
}

void TransferLink::compareReadout(ImageArray& target)
{
    startReadout(&target);
}

void TransferLink::startReadout(ImageArray* target)
{
    if (busy() || !setupport())
        return;
    compareTarget = target;
    host.showGauge(true);
    host.setGauge(0);
    xferPos = 0;
    transmit(cmdReadSys, 0);
    sysMode = true;
    readMode = true;
    host.setInfo(quoted("read system data"), InfoColour::Black);
}

void TransferLink::ProgButtonClick()
{
    if (busy() || !setupport())
        return;
    host.showGauge(true);
    host.setGauge(0);
    xferPos = 0;
    storeChecksum(img.EDATA, profile);
    transmit(cmdReadSys, 0);
    sysMode = true;
    progMode = true;
    host.setInfo(quoted("read system data"), InfoColour::Black);
}

void TransferLink::BresetClick()
{
    // A reset ends a running transfer at once, so no reply of the old transfer can
    // be taken for a byte at the reset's address.
    if (transferRunning())
        closeport();
    if (!setupport())
        return;
    xferPos = resetAddr;
    transmit(cmdReadSys, resetAddr);
    host.setInfoText(quoted("reset module"));
    resetWindow = true;
    host.startResetTimer();
    host.stopReplyTimer();
}

void TransferLink::resettimerTimer()
{
    host.stopResetTimer();
    resetWindow = false;
    closeport();
    host.setInfo(QStringLiteral("Reset-Gerät"), InfoColour::Black);
}

void TransferLink::RS232RxChar()
{
    line.clearOutput();
    std::uint8_t b = 0;
    while (line.readByte(b)) {
        // No reply is awaited: the byte is dropped, and the last result keeps its
        // colour (a late reply must not turn a failure black, the colour of success).
        if (!transferRunning())
            continue;
        host.setInfoColour(InfoColour::Black);
        if (readMode)
            readStep(b);
        else if (progMode)
            progStep(b);
        else
            verifyStep(b);
    }
}

void TransferLink::Timer1Timer()
{
    if (!transferRunning()) {
        host.stopReplyTimer();
        return;
    }
    closeport();
    QString text = host.infoText() + QStringLiteral("  Übertragungsfehler bei Byte ") +
                   QString::number(xferPos);
    if (xferPos == 0)
        text += QStringLiteral("    ! Verbindung prüfen !");
    host.setInfo(text, InfoColour::Red);
    systemBeep();
}

void TransferLink::storeReceived(std::uint8_t b, int divisor)
{
    host.setGauge(percent(xferPos, divisor));
    img.RXTXData[xferPos] = b;
    ++xferPos;
}

void TransferLink::readsysdata(std::uint8_t b)
{
    storeReceived(b, sysDataProgressDivisor);
    if (xferPos < profile.sysDataCount) {
        transmit(cmdReadSys, xferPos);
        return;
    }
    QStringList listing;
    for (int i = 0; i < profile.sysDataCount; ++i) {
        img.SDATA[i] = img.RXTXData[i];
        listing << sysListingLine(i, img.SDATA[i]);
    }
    host.showSysListing(listing);
    sysMode = false;
    host.setGauge(0);
    xferPos = 0;
    if (img.SDATA[0] != profile.deviceCode) {
        host.setInfo(QString::fromUtf8(profile.wrongDeviceText), InfoColour::Red);
        closeport();
        xferPos = 255;
    }
    if (profile.firmwareCheck == FirmwareCheck::AtSystemData)
        checkFirmware();
}

void TransferLink::checkFirmware()
{
    if (firmwareVersion(img.SDATA) < profile.minFirmware) {
        systemBeep();
        host.setFirmwarePanel(true, QStringLiteral(" v") + versionText(profile.minFirmware / 256,
                                                                       profile.minFirmware % 256));
    } else {
        host.setFirmwarePanel(false, QString());
    }
}

void TransferLink::readStep(std::uint8_t b)
{
    if (sysMode) {
        readsysdata(b);
        if (xferPos == 0) {
            transmit(cmdReadImage, 0);
            host.setInfoText(quoted("read config data"));
        }
        return;
    }
    storeReceived(b, readProgressDivisor);
    if (xferPos < profile.imageSize) {
        transmit(cmdReadImage, xferPos);
        return;
    }
    ImageArray* const target = compareTarget;
    (target ? *target : img.EDATA) = img.RXTXData;
    const bool sound = checksumOk(img.RXTXData, profile);
    if (sound)
        host.setInfo(QStringLiteral("Daten erfolgreich gelesen"), InfoColour::Black);
    else
        host.setInfo(QStringLiteral("EEPROM Checksum-Fehler"), InfoColour::Red);
    if (!target)
        host.showdata();
    closeport();
    if (target)
        host.comparisonRead(sound);
}

void TransferLink::progStep(std::uint8_t b)
{
    if (sysMode) {
        readsysdata(b);
        if (xferPos == 0) {
            transmit(cmdWriteImage, 0, img.EDATA[0]);
            host.setInfoText(quoted("write config data"));
        }
        return;
    }
    // An echo that does not confirm the cell is dropped; the reply timeout then
    // ends the transfer at this cell.
    if (b != img.EDATA[xferPos])
        return;
    host.setGauge(percent(xferPos, progProgressDivisor));
    ++xferPos;
    if (xferPos < profile.progCount) {
        transmit(cmdWriteImage, xferPos, img.EDATA[xferPos]);
        return;
    }
    host.setInfo(QStringLiteral("Daten erfolgreich programmiert"), InfoColour::Black);
    img.VDATA = img.EDATA;
    progMode = false;
    verifyMode = true;
    xferPos = 0;
    host.setGauge(0);
    transmit(cmdReadImage, 0);
    host.setInfoText(quoted("verify config data"));
}

void TransferLink::verifyStep(std::uint8_t b)
{
    storeReceived(b, readProgressDivisor);
    if (xferPos < profile.imageSize) {
        transmit(cmdReadImage, xferPos);
        return;
    }
    img.EDATA = img.RXTXData;
    if (!verifyEqual(img.VDATA, img.EDATA, profile)) {
        img.EDATA = img.VDATA;
        host.setInfo(QStringLiteral("Fehler EEPROM Verify !!!"), InfoColour::Red);
    } else if (checksumOk(img.EDATA, profile)) {
        host.setInfo(QStringLiteral("Daten erfolgreich übertragen"), InfoColour::Black);
    } else {
        host.setInfo(QStringLiteral("EEPROM Checksum-Fehler"), InfoColour::Red);
    }
    host.showdata();
    closeport();
}
