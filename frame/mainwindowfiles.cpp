// The file commands of the main window: Datei -> Laden and Speichern.
#include "configvalues/configfile.h"
#include "configvalues/safesavefile.h"
#include "devicelink/serialline.h"
#include "frame/mainwindowbase.h"
#include "frame/systembeep.h"
#include "settings/devicekinds.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QStringList MainWindowBase::BuildFile()
{
    const QStringList lines = ConfigFile::buildLines(
        image.EDATA, line->portName(), Firmware->text(), prof.versionMajor, prof.versionMinor);
    fileListing()->setPlainText(lines.join(QLatin1Char('\n')));
    return lines;
}

void MainWindowBase::Speichern1Click()
{
    confirmTypedValues();
    const QString chosen = platform().chooseFile(this, SaveDialog1);
    if (chosen.isEmpty()) {
        setInfo(quoted(QStringLiteral("Datei Speichern")) + QStringLiteral(" abgebrochen"),
                InfoColour::Black);
    } else {
        SaveDialog1.fileName = chosen;
        const QByteArray bytes = ConfigFile::encode(BuildFile());
        // Written beside the target and renamed over it only when complete, so a
        // failed save never destroys the file it was to replace; anything that is
        // no file (a FIFO, a device) is refused and left as it is.
        QString why;
        if (saveWholeFile(chosen, bytes, why)) {
            OpenDialog1.fileName = chosen;
            setInfo(QStringLiteral(" file gespeichert "), InfoColour::Black);
        } else {
            systemBeep();
            setInfo(QStringLiteral(" Fehler bei ") + quoted(QStringLiteral("Datei speichern!")),
                    InfoColour::Red);
            setInfoDetail(chosen + QStringLiteral(": ") + why);
        }
    }
    showdata();
}

void MainWindowBase::Laden1Click()
{
    loadFile(platform().chooseFile(this, OpenDialog1));
}

void MainWindowBase::loadFile(const QString& chosen)
{
    if (chosen.isEmpty()) {
        setInfo(quoted(QStringLiteral("Datei Laden")) + QStringLiteral(" abgebrochen"),
                InfoColour::Black);
    } else {
        const QString previous = OpenDialog1.fileName;
        OpenDialog1.fileName = chosen;
        QString refusal;
        const LoadResult result = DateiGeladen(refusal);
        if (result != LoadResult::Loaded) {
            // Nothing was taken over: the status bar keeps naming the image's file.
            if (result != LoadResult::PortFailed)
                OpenDialog1.fileName = previous;
            systemBeep();
            if (result == LoadResult::OtherDevice) {
                setInfo(refusal, InfoColour::Red);
                setInfoDetail(chosen + QStringLiteral(": nicht geladen"));
            } else {
                setInfo(QStringLiteral(" Fehler bei ") + quoted(QStringLiteral("Datei laden!")),
                        InfoColour::Red);
            }
            showdata();
            return;
        }
    }
    SaveDialog1.fileName = OpenDialog1.fileName;
    showdata();
}

MainWindowBase::LoadResult MainWindowBase::DateiGeladen(QString& refusal)
{
    QFile file;
    QString whyNot;
    if (!ConfigFile::openForReading(file, OpenDialog1.fileName, whyNot))
        return LoadResult::NotLoaded;
    // The whole file is checked before anything is taken over: a bad file leaves
    // the image and the port as they were.
    const std::optional<ConfigFile::Content> content = ConfigFile::read(file);
    if (!content)
        return LoadResult::NotLoaded;
    // A file of another device would be programmed into this one as it stands:
    // it is refused, and the form keeps what it had.
    const DeviceProfile* device = DeviceKinds::ofFile(OpenDialog1.fileName, *content);
    if (device && device != &prof) {
        refusal = QStringLiteral("falsche Datei - ") +
                  DeviceKinds::fileAndOtherDevice(QFileInfo(OpenDialog1.fileName).fileName(),
                                                  *device, QLatin1String(prof.programName),
                                                  DeviceKinds::germanNameOf(prof));
        return LoadResult::OtherDevice;
    }
    settings().load(content->cells);
    imageTaken = true;
    if (!line->setPortName(content->portName))
        return LoadResult::PortFailed;
    setInfo(QStringLiteral(" Datei geladen "), InfoColour::Black);
    showdata();
    return LoadResult::Loaded;
}
