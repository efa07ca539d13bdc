/*
 * Turns a WalkRecord into German text for the walk test: one line per trigger, a list of the
 * expected detectors with their inputs ticked, and a closing result. The list and the result both
 * end with the missing inputs and one Hinweis line per unexpected detector, built by the two
 * helpers below. Every function only reads the record, so its counts are those at the time of the
 * call.
 */
#include "walktest/walktext.h"

#include <QStringList>

namespace Walk {

namespace {

QString missingLine(const WalkRecord& record)
{
    QStringList names;
    for (const MissingInput& m : record.missing())
        names << inputName(m.detector, m.input);
    // An empty list means every expected input has triggered.
    return names.isEmpty() ? QStringLiteral("Alle erwarteten Eingänge ausgelöst.\n")
                           : QStringLiteral("Fehlt: %1\n").arg(names.join(QStringLiteral(", ")));
}

QString hintLines(const WalkRecord& record)
{
    QString text;
    for (const int n : record.unexpected())
        text += QStringLiteral("Hinweis: %1\n").arg(unexpectedText(n));
    return text;
}

} // namespace

QString inputName(int detector, int input)
{
    return QStringLiteral("Melder %1 Eingang %2").arg(detector).arg(input);
}

QString withoutFileText()
{
    return QStringLiteral("keine Datei, alle vier Eingänge erwartet");
}

QString unexpectedText(int detector)
{
    return QStringLiteral("Melder %1 gehört, die Anlage erwartet ihn nicht").arg(detector);
}

QString triggerLine(const WalkRecord& record, const Trigger& trigger)
{
    const QString time = trigger.at.toString(QStringLiteral("HH:mm:ss"));
    // Input 0 marks an unexpected detector heard for the first time; it has no input record to
    // read.
    if (trigger.input == 0)
        return QStringLiteral("%1  Hinweis: %2").arg(time, unexpectedText(trigger.detector));
    // at() throws if the record has no entry for this detector, so the trigger must come from this
    // same record.
    const InputRecord& input =
        record.detectors().at(trigger.detector).inputs[std::size_t(trigger.input)];
    QString line =
        QStringLiteral("%1  %2 ausgelöst").arg(time, inputName(trigger.detector, trigger.input));
    // A repeat shows its count, such as " (3. Mal)". A first change shows "nicht erwartet" for an
    // unexpected input, or the running progress, such as ", 5 von 8".
    if (!trigger.first)
        line += QStringLiteral(" (%1. Mal)").arg(input.count);
    else if (!input.expected)
        line += QStringLiteral(" (nicht erwartet)");
    else
        line += QStringLiteral(", %1 von %2")
                    .arg(record.triggeredInputs())
                    .arg(record.expectedInputs());
    return line;
}

QString listText(const WalkRecord& record)
{
    QString text = QStringLiteral("Begehung: %1 von %2 erwarteten Eingängen ausgelöst\n")
                       .arg(record.triggeredInputs())
                       .arg(record.expectedInputs());
    for (const auto& [address, r] : record.detectors()) {
        if (!r.expected)
            continue;
        // Width 2 right-aligns the address, so 3 becomes " 3".
        QString line = QStringLiteral("  Melder %1").arg(address, 2);
        for (int k = 1; k <= inputCount; ++k) {
            const InputRecord& input = r.inputs[std::size_t(k)];
            if (input.expected)
                line +=
                    QStringLiteral("  E%1 [%2]").arg(k).arg(QChar(input.triggered() ? u'x' : u' '));
            else
                line += QStringLiteral("        ");
        }
        if (r.file.isEmpty())
            line += QStringLiteral("  (%1)").arg(withoutFileText());
        // Only padding for unexpected inputs at the end of the line can leave trailing blanks.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        text += line + QLatin1Char('\n');
    }
    return text + missingLine(record) + hintLines(record);
}

QString resultText(const WalkRecord& record)
{
    QString text = QStringLiteral("Begehung: %1 von %2 erwarteten Eingängen ausgelöst\n")
                       .arg(record.triggeredInputs())
                       .arg(record.expectedInputs());
    // Of all detectors, only expected ones without a file get a line here.
    for (const auto& [address, r] : record.detectors())
        if (r.expected && r.file.isEmpty())
            text += QStringLiteral("Melder %1: %2\n").arg(address).arg(withoutFileText());
    return text + missingLine(record) + hintLines(record);
}

} // namespace Walk
