/*
 * Turns the outcome of a finished transfer into the info line's text, colour and detail, names
 * phases in double quotes, and formats one line of the system data listing. infoLine chooses a
 * branch by the outcome's kind and, for some kinds, by the transfer or the phase. transferError,
 * cutShortText and phaseText supply the wording that several branches share. The functions keep no
 * state.
 */
#include "devicelink/transferoutcome.h"

#include "configvalues/codecs.h"

namespace {

QString quoted(const char* phase)
{
    return QLatin1Char('"') + QLatin1String(phase) + QLatin1Char('"');
}

// The phase message followed by the position, so NoReply in the Readout phase at position 5 reads
// "read config data" in quotes, then the error text and 5.
QString transferError(const Outcome& o)
{
    return phaseText(o.phase) + QStringLiteral("  Übertragungsfehler bei Byte ") +
           QString::number(o.position);
}

// What a programming or verify that ended half way leaves in the device.
QString cutShortText(TransferPhase phase)
{
    // The text depends on the phase the transfer stood in: in Verify the cells were written but
    // not checked, in Programming only some were written, and any earlier phase, such as
    // SystemData, means nothing was written.
    if (phase == TransferPhase::Verify)
        return QStringLiteral("Verify abgebrochen: die Daten im Gerät sind nicht geprüft "
                              "!!! Bitte erneut programmieren");
    if (phase == TransferPhase::Programming)
        return QStringLiteral("Programmierung abgebrochen: das Gerät enthält eine "
                              "unvollständige Konfiguration !!! Bitte erneut programmieren");
    return QStringLiteral("Programmierung abgebrochen, bevor etwas geschrieben wurde: das "
                          "Gerät ist unverändert");
}

} // namespace

QString phaseText(TransferPhase phase)
{
    switch (phase) {
    case TransferPhase::Readout:
        return quoted("read config data");
    case TransferPhase::Programming:
        return quoted("write config data");
    case TransferPhase::Verify:
        return quoted("verify config data");
    case TransferPhase::Reset:
        return quoted("reset module");
    // These phases have no message of their own and fall through to the system data message, as
    // does any value outside the enumeration.
    case TransferPhase::Idle:
    case TransferPhase::Settling:
    case TransferPhase::SystemData:
        break;
    }
    return quoted("read system data");
}

InfoLine infoLine(const Outcome& o, const DeviceProfile& profile)
{
    using Kind = Outcome::Kind;
    switch (o.kind) {
    case Kind::Ok:
        // Readout and Comparison share the last wording, since only Reset and Programming are
        // tested.
        if (o.transfer == Transfer::Reset)
            return {QStringLiteral("Reset-Gerät"), InfoColour::Black, {}};
        if (o.transfer == Transfer::Programming)
            return {QStringLiteral("Daten erfolgreich übertragen"), InfoColour::Black, {}};
        return {QStringLiteral("Daten erfolgreich gelesen"), InfoColour::Black, {}};
    case Kind::NoReply:
    case Kind::EchoRefused: {
        QString text = transferError(o);
        // Position 0 means the very first request failed, so a hint to check the connection is
        // added.
        if (o.position == 0)
            text += QStringLiteral("    ! Verbindung prüfen !");
        return {text, InfoColour::Red, {}};
    }
    case Kind::WrongDevice:
        // The wording comes from the profile, decoded as UTF-8; the device code the outcome
        // carries is not shown.
        return {QString::fromUtf8(profile.wrongDeviceText), InfoColour::Red, {}};
    case Kind::VerifyFailed:
        return {QStringLiteral("Fehler EEPROM Verify !!!"), InfoColour::Red, {}};
    case Kind::ChecksumError:
        return {QStringLiteral("EEPROM Checksum-Fehler"), InfoColour::Red, {}};
    // PortFailed and LineLost are the only kinds that fill the detail with the outcome's cause.
    case Kind::PortFailed:
        return {QStringLiteral("!!! Fehler bei Öffnen von ") + o.port + QStringLiteral(" !!!"),
                InfoColour::Red, o.cause};
    case Kind::LineBusy:
        return {phaseText(o.phase) +
                    QStringLiteral("  Übertragungsfehler: das Gerät sendet ununterbrochen    "
                                   "! Verbindung prüfen !"),
                InfoColour::Red,
                {}};
    case Kind::Disturbed: {
        // A byte too many found only at the end cannot say where it came in.
        const QString where =
            o.position >= 0
                ? transferError(o)
                : phaseText(o.phase) +
                      QStringLiteral("  Übertragungsfehler: ein Byte zu viel, die Stelle ist "
                                     "nicht bekannt");
        // Both forms of the position end with the same hint of a disturbed line.
        return {where + QStringLiteral("    ! Störung auf der Leitung !"), InfoColour::Red, {}};
    }
    case Kind::LineLost: {
        QString text =
            QStringLiteral("!!! Verbindung zu ") + o.port + QStringLiteral(" unterbrochen !!!");
        // Only a programming transfer gets the cut-short text, chosen by its phase: a line lost
        // during Verify adds the warning that the data are not checked.
        if (o.transfer == Transfer::Programming)
            text += QStringLiteral("  ") + cutShortText(o.phase);
        return {text, InfoColour::Red, o.cause};
    }
    case Kind::Interrupted:
        return {cutShortText(o.phase), InfoColour::Red, {}};
    }
    // Reached only for a value outside the enumeration: an empty, black line.
    return {};
}

QString sysListingLine(int index, std::uint8_t value)
{
    // Index padded to width 2 with spaces, value to width 3 with zeros, then the binary form from
    // inttobin.
    return fillString(2, QLatin1Char(' '), index) + QStringLiteral(":  ") +
           fillString(3, QLatin1Char('0'), value) + QStringLiteral("   ") + inttobin(value);
}
