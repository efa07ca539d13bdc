#include "devicelink/portlist.h"

#include "devicelink/portnames.h"

#include <algorithm>

namespace {

// Blanks and control characters, as registry data may carry a padding or a stray
// terminator after the port name.
bool isTrimmed(QChar c)
{
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QStringList filterPortPairs(const QList<QPair<QString, QString>>& pairs)
{
    QStringList ports;
    for (const auto& [valueName, data] : pairs) {
        // The test for COM is made on the data as stored, so " COM1" is no port.
        if (data.toUpper().startsWith(QLatin1String("COM")) &&
            valueName.toUpper().contains(QLatin1String("DEVICE")))
            ports.append(trimmed(data));
    }
    std::stable_sort(ports.begin(), ports.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return ports;
}

QStringList readportlist()
{
    return filterPortPairs(PortNames::systemPortPairs());
}
