/*
 * Implements the ports command and the hint printed when a port cannot be opened. listPorts reads
 * the port list and collects the symbolic links of the binding folder. It prints both either as
 * text or as one JSON object, while quiet only checks that the list can be read. portNameHint
 * explains what a COM-style name stands for, with or without a binding, and shows how to bind one.
 */
#include "rk5ctl/portscommand.h"

#include "devicelink/portlist.h"
#include "devicelink/portnames.h"
#include "rk5ctl/ctloptions.h"
#include "rk5ctl/reporter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// One symbolic link of the binding folder: its file name, the path it points to, and whether that
// target exists.
struct Binding
{
    QString name;
    QString target;
    bool present = false;
};

// Every link in the binding folder, also those whose device is gone (the port
// list leaves them out, yet they still decide what their name opens).
QList<Binding> bindings()
{
    QList<Binding> found;
    const QDir folder(PortNames::aliasFolder());
    const auto entries = folder.entryInfoList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Only symbolic links count; other entries in the folder are ignored.
        if (entry.isSymLink())
            found.append({entry.fileName(), entry.symLinkTarget(), entry.exists()});
    }
    return found;
}

QJsonValue textOrNull(const QString& text)
{
    // An empty text becomes JSON null, so readers see a missing value instead of "".
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QString listingAsJson(const QStringList& ports, const QList<Binding>& links)
{
    QJsonArray portArray;
    for (const QString& name : ports) {
        const PortNames::PortDevice device = PortNames::portDevice(name);
        QJsonObject port;
        port[QStringLiteral("name")] = name;
        port[QStringLiteral("device")] = textOrNull(device.device);
        port[QStringLiteral("simulated")] = device.simulated;
        port[QStringLiteral("description")] = textOrNull(device.description);
        port[QStringLiteral("manufacturer")] = textOrNull(device.manufacturer);
        port[QStringLiteral("serialNumber")] = textOrNull(device.serialNumber);
        // Whether the name is a binding from the folder rather than a built-in name.
        port[QStringLiteral("bound")] = PortNames::isAlias(name);
        port[QStringLiteral("line")] = PortNames::deviceLine(name);
        portArray.append(port);
    }
    QJsonArray bindingArray;
    for (const Binding& link : links) {
        QJsonObject binding;
        binding[QStringLiteral("name")] = link.name;
        binding[QStringLiteral("target")] = link.target;
        binding[QStringLiteral("present")] = link.present;
        bindingArray.append(binding);
    }
    QJsonObject root;
    root[QStringLiteral("ports")] = portArray;
    root[QStringLiteral("bindingFolder")] = PortNames::aliasFolder();
    root[QStringLiteral("bindings")] = bindingArray;
    // trimmed drops the newline toJson adds at the end, matching the text form, which has none
    // either.
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)).trimmed();
}

QString listingAsText(const QStringList& ports, const QList<Binding>& links)
{
    QStringList lines;
    // The bindings are still listed when no port is found.
    if (ports.isEmpty())
        lines << QStringLiteral("Keine seriellen Ports gefunden.");
    for (const QString& name : ports)
        lines << PortNames::deviceLine(name);
    // A blank line separates the ports from the bindings.
    lines << QString();
    if (links.isEmpty()) {
        lines << QStringLiteral("Keine Bindungen in %1").arg(PortNames::aliasFolder());
    } else {
        lines << QStringLiteral("Bindungen in %1:").arg(PortNames::aliasFolder());
        for (const Binding& link : links)
            lines << QStringLiteral("%1 -> %2%3")
                         .arg(link.name, link.target,
                              link.present ? QString() : QStringLiteral(" (fehlt)"));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ExitStatus listPorts(const CtlOptions& options, const Reporter& reporter)
{
    QStringList ports;
    try {
        // readportlist reports failure by throwing; its message is shown and the status is 4
        // (PortError).
        ports = readportlist();
    } catch (const std::exception& error) {
        reporter.failure(QString::fromUtf8(error.what()));
        return ExitStatus::PortError;
    }
    // With quiet the list is still read, so a failure still shows in the exit status.
    if (options.quiet)
        return ExitStatus::Ok;
    const QList<Binding> links = bindings();
    reporter.data(options.json ? listingAsJson(ports, links) : listingAsText(ports, links));
    return ExitStatus::Ok;
}

QString portNameHint(const QString& port)
{
    // No hint is given for a device path or for a name whose device exists.
    if (PortNames::isDevicePath(port))
        return {};
    const PortNames::PortDevice device = PortNames::portDevice(port);
    if (device.exists)
        return {};
    const QString mapping = QStringLiteral("COM1-COM32 = /dev/ttyS0-31, COM33-COM64 = "
                                           "/dev/ttyUSB0-31, COM65-COM96 = /dev/ttyACM0-31");
    QString what;
    // Three cases: a bound name shows its target and the folder; an unbound name with a device
    // shows the built-in mapping; a name standing for no device says so.
    if (PortNames::isAlias(port))
        what = QStringLiteral("%1 = %2, gebunden in %3")
                   .arg(port, device.device, PortNames::aliasFolder());
    else if (!device.device.isEmpty())
        what = QStringLiteral("%1 = %2 (ohne Bindung gilt %3)").arg(port, device.device, mapping);
    else
        what = QStringLiteral("%1 steht für kein Gerät (ohne Bindung gilt %2)").arg(port, mapping);
    // The refused name itself, where it is one a binding can have.
    static const QRegularExpression comName(QStringLiteral("^COM[1-9][0-9]*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // For example "com7" becomes COM7 in the suggested link; any other name falls back to COM1.
    const QString link = comName.match(port).hasMatch() ? port.toUpper() : QStringLiteral("COM1");
    // The suggested commands create the folder and the link, or pass a device path directly.
    return what + QStringLiteral(".\nEinen COM-Namen an ein Gerät binden: mkdir -p %1 && ln -sfn "
                                 "/dev/ttyUSB0 %1/%2\noder den Gerätepfad angeben: --port "
                                 "/dev/ttyUSB0. rk5ctl ports zeigt, welche Ports es gibt.")
                      .arg(PortNames::aliasFolder(), link);
}
