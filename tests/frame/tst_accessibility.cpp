/*
 * Checks what a screen reader would read for the input controls of each tool window and of the
 * dialogs those windows open. collectInputs walks the accessibility tree. It skips hidden subtrees
 * and read-only controls and does not descend into an input control. readName gives the name read
 * for each control. checkNamedOnce requires a non-blank name for every control, no name used twice
 * in one window, at least a given number of controls, and the expected names for a few sampled
 * object names. A separate test checks that the power combo box carries its label's text as its
 * name, not its value.
 */
#include "frame/comparedialog.h"
#include "frame/uselectport.h"
#include "receiver/sitecheckdialog.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/toolwindows.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QtTest>

using NameMap = QMap<QString, QString>; // object name -> accessible name
// Registered so a data column can hold the factory that builds each dialog.
Q_DECLARE_METATYPE(std::function<QDialog*()>)

namespace {

// Roles counted as input controls; any other node is only searched through.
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
    case QAccessible::List:
    case QAccessible::Table:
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
        // Null and invisible children are skipped together with everything below them.
        if (!child || child->state().invisible)
            continue;
        // An input control ends the descent, so its parts, such as a combo box's text entry, are
        // not counted apart; read-only controls are left out and not searched.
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
        // Only the first label relation is used; a combo box without one falls back to its own
        // name.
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
    void powerBoxNamedByLabel_data();
    void powerBoxNamedByLabel();
    void dialogInputsNamedOnce_data();
    void dialogInputsNamedOnce();

private:
    static void checkNamedOnce(QWidget* window, const NameMap& samples, int atLeast);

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

    checkNamedOnce(t.window.get(), samples, atLeast);
}

void TestAccessibility::checkNamedOnce(QWidget* window, const NameMap& samples, int atLeast)
{
    QList<QAccessibleInterface*> inputs;
    collectInputs(QAccessible::queryAccessibleInterface(window), inputs);
    // The count is only a lower bound; on failure the message shows how many inputs were found.
    QVERIFY2(inputs.size() >= atLeast, qPrintable(QString::number(inputs.size())));

    // Kept so a clash message can name both controls.
    QMap<QString, QString> owners; // accessible name -> object name
    NameMap found;
    for (QAccessibleInterface* input : std::as_const(inputs)) {
        const QString name = readName(input);
        const QString object = input->object()->objectName();
        // A name of spaces only counts as no name.
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(object + QStringLiteral(" has no name")));
        // Names clash only when equal as read, untrimmed.
        QVERIFY2(
            !owners.contains(name),
            qPrintable(QStringLiteral("\"%1\": %2 and %3").arg(name, owners.value(name), object)));
        owners.insert(name, object);
        found.insert(object, name);
    }
    // A sampled object that was not found gives an empty string, so the comparison fails for it
    // too.
    for (auto it = samples.cbegin(); it != samples.cend(); ++it)
        QCOMPARE(found.value(it.key()), it.value());
}

void TestAccessibility::powerBoxNamedByLabel_data()
{
    QTest::addColumn<Tool>("tool");
    QTest::newRow("RK5E") << Tool::Receiver;
    QTest::newRow("TLWX22") << Tool::Detector;
}

// The power box reads as "Sendeleistung (dBm)" with its value apart, not as its
// value ("-2"); its text entry carries the same name.
void TestAccessibility::powerBoxNamedByLabel()
{
    QFETCH(Tool, tool);
    ToolWindow t(tool);
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    auto* box = t.control<QComboBox>("HFpower");
    // A value is chosen first so the name can be told apart from the value shown.
    box->setCurrentIndex(1);
    QAccessibleInterface* power = QAccessible::queryAccessibleInterface(box);
    QCOMPARE(power->role(), QAccessible::ComboBox);
    // The combo's own name has no colon, while readName, going by the label, reads "Sendeleistung
    // (dBm):" as the samples above expect.
    QCOMPARE(power->text(QAccessible::Name), QStringLiteral("Sendeleistung (dBm)"));
    QCOMPARE(power->text(QAccessible::Value), box->itemText(1));

    QAccessibleInterface* entry = nullptr;
    // The last editable child found is kept; it must be the box's line edit and the last child.
    for (int i = 0; i < power->childCount(); ++i)
        if (power->child(i) && power->child(i)->role() == QAccessible::EditableText)
            entry = power->child(i);
    QVERIFY(entry);
    QCOMPARE(entry->object(), box->lineEdit());
    QCOMPARE(entry->text(QAccessible::Name), QStringLiteral("Sendeleistung (dBm)"));
    QCOMPARE(power->indexOfChild(entry), power->childCount() - 1);
}

void TestAccessibility::dialogInputsNamedOnce_data()
{
    using Make = std::function<QDialog*()>;
    QTest::addColumn<Make>("make");
    QTest::addColumn<NameMap>("samples");
    QTest::addColumn<int>("atLeast");
    QTest::newRow("Auswahl COM-Port") << Make([] {
        auto* d = new TFSelectPort;
        // A fixed port list keeps the dialog's contents independent of the ports on the machine
        // running the test.
        d->setPortLister([] { return QStringList{"COM1", "COM3"}; });
        return d;
    }) << NameMap{{"LBcom", "COM-Ports"}, {"ButCancel", "cancel"}}
                                      << 2;
    QTest::newRow("Mit Gerät vergleichen") << Make([] {
        return new CompareDialog({{"HFkanal", "HF-Modul: Frequenzkanal", "5", "0", {16}}});
    })
                                           << NameMap{{"differences", "Unterschiede"},
                                                      {"take", "Gerät übernehmen"},
                                                      {"close", "Schließen"}}
                                           << 3;
    // With no differences, the samples leave out the differences list and fewer inputs are
    // required.
    QTest::newRow("Mit Gerät vergleichen, keine Unterschiede")
        << Make([] { return new CompareDialog({}); })
        << NameMap{{"take", "Gerät übernehmen"}, {"close", "Schließen"}} << 2;
    QTest::newRow("Anlage prüfen")
        << Make([] { return new SiteCheckDialog; })
        << NameMap{{"findings", "Befunde"}, {"closeButton", "Schließen"}} << 2;
}

// The dialogs the main windows open: every list, table and button has a name
// of its own.
void TestAccessibility::dialogInputsNamedOnce()
{
    QFETCH(std::function<QDialog*()>, make);
    QFETCH(NameMap, samples);
    QFETCH(int, atLeast);
    // Owned here, so the dialog is deleted when the test returns, including when a check fails
    // early.
    const std::unique_ptr<QDialog> dialog(make());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    checkNamedOnce(dialog.get(), samples, atLeast);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
