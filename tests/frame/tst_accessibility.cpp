#include "fakeplatform.h"
#include "toolwindows.h"

#include <QAccessible>
#include <QMap>
#include <QtTest>

using NameMap = QMap<QString, QString>; // object name -> accessible name

namespace {

bool takesInput(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PushButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

// The input controls a screen reader meets in the tree below `node`: shown and
// not read-only, each with its accessible name. A combo box counts as one.
void collectInputs(QAccessibleInterface* node, QList<QAccessibleInterface*>& inputs)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child || child->state().invisible)
            continue;
        if (takesInput(child->role())) {
            if (!child->state().readOnly)
                inputs << child;
            continue;
        }
        collectInputs(child, inputs);
    }
}

// What a screen reader reads as the control's name. A combo box's name is its
// text on Linux; its label, related to it, says what it is.
QString readName(QAccessibleInterface* input)
{
    if (input->role() == QAccessible::ComboBox) {
        const auto labels = input->relations(QAccessible::Label);
        if (!labels.isEmpty())
            return labels.first().first->text(QAccessible::Name);
    }
    return input->text(QAccessible::Name);
}

} // namespace

// What a screen reader reads for the controls of each main window.
class TestAccessibility : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyInputNamedOnce_data();
    void everyInputNamedOnce();

private:
    FakePlatform fake;
};

void TestAccessibility::everyInputNamedOnce_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<NameMap>("samples");
    QTest::addColumn<int>("atLeast"); // input controls expected in the tree
    QTest::newRow("RK5E") << Tool::Receiver
                          << NameMap{{"CB32", "Melder 32"},
                                     {"HFkanal", "Frequenzkanal"},
                                     {"HFpower", "Sendeleistung (dBm):"},
                                     {"timeout", "max. Rückmeldezeitraum"},
                                     {"RBoff", "- keine Prüfung -"}}
                          << 32 + 2 + 6 + 3 + 1 + 3;
    QTest::newRow("RK5E_DE16") << Tool::OutputUnit
                               << NameMap{{"Q3", "Ausgang 3 Quelle"},
                                          {"CBF3", "Ausgang 3 blinkt bei Fehler"},
                                          {"CBe3", "Ausgang 3 aktiv"},
                                          {"CBFE3", "Ausgang 3 aktiv bei eigenem Fehler"},
                                          {"Fehlerblink", "Fehler-Blinkfrequenz (x 10 ms)"}}
                               << 16 * 4 + 2 + 3;
    QTest::newRow("TLWX22") << Tool::Detector
                            << NameMap{{"CBnoH2", "dig. Eingang 2 LowPegel ohne Haltezeit"},
                                       {"CBret4", "dig. Eingang 4 HighPegel retriggerbar"},
                                       {"Twdh", "wdh(ms)"},
                                       {"Tantwort", "wait(ms)"},
                                       {"Puls1", "dig. Eingang 1 min. Pulsdauer (x10 ms)"}}
                            << 4 * 5 + 2 + 5 + 2 + 2 + 3;
}

// Every input control has a name that says what it is, and no two controls of
// one window share one ("  " or the group's title would read alike).
void TestAccessibility::everyInputNamedOnce()
{
    QFETCH(Tool, tool);
    QFETCH(NameMap, samples);
    QFETCH(int, atLeast);
    ToolWindow t(tool);
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));

    QList<QAccessibleInterface*> inputs;
    collectInputs(QAccessible::queryAccessibleInterface(t.window.get()), inputs);
    QVERIFY2(inputs.size() >= atLeast, qPrintable(QString::number(inputs.size())));

    QMap<QString, QString> owners; // accessible name -> object name
    NameMap found;
    for (QAccessibleInterface* input : std::as_const(inputs)) {
        const QString name = readName(input);
        const QString object = input->object()->objectName();
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(object + QStringLiteral(" has no name")));
        QVERIFY2(
            !owners.contains(name),
            qPrintable(QStringLiteral("\"%1\": %2 and %3").arg(name, owners.value(name), object)));
        owners.insert(name, object);
        found.insert(object, name);
    }
    for (auto it = samples.cbegin(); it != samples.cend(); ++it)
        QCOMPARE(found.value(it.key()), it.value());
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
