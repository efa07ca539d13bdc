#pragma once

#include "devicelink/configimage.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <initializer_list>

// The bytes with these values, as a line carries them.
inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result += char(value);
    return result;
}

// An image of random cells.
inline ImageArray randomImage()
{
    ImageArray image;
    for (auto& cell : image)
        cell = std::uint8_t(QRandomGenerator::global()->bounded(256));
    return image;
}

// The info line after a reply timeout in `phase` at byte `index`.
inline QString timeoutText(const char* phase, int index)
{
    QString text = QStringLiteral("\"%1\"  Übertragungsfehler bei Byte %2")
                       .arg(QLatin1String(phase))
                       .arg(index);
    if (index == 0)
        text += QStringLiteral("    ! Verbindung prüfen !");
    return text;
}
