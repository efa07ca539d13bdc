/*
 * Checks the receiver form's static appearance. A data table lists each control with its parent,
 * caption or design text, tooltip and typing limit. form checks each row against the shown window
 * according to the kind of widget found. layout checks pixel positions, the ordering of groups and
 * that texts fit, and startState checks the values shown right after creation. Each test builds
 * its own ShownReceiver.
 */
#include "frame/editfield.h"
#include "frame/widgetstyle.h"
#include "settings/receiversettings.h"
#include "tests/receiver/receiverwindow.h"
#include "tests/support/fakeplatform.h"

#include <QGroupBox>

namespace RS = ReceiverSettings;

// The receiver's controls: names, texts, hints, fonts, colours and placement.
class TestReceiverForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void form_data();
    void form();
    void layout();
    void startState();

private:
    FakePlatform fake;
};

void TestReceiverForm::form_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("text"); // caption, or the design text of a hidden field
    QTest::addColumn<QString>("hint");
    // The number of characters that can be typed into an edit field; 0 for rows that are not
    // fields.
    QTest::addColumn<int>("typedLimit");
    // Each row is named after its control, so a failing row names the widget directly.
    const auto row = [](const char* name, const char* group, const QString& text,
                        const QString& hint = QString(), int limit = 0) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(group) << text
                            << hint << limit;
    };
    row("GroupBox2", "Panel2", QStringLiteral(" digitale Eingänge "));
    row("Label13", "GroupBox2", QStringLiteral("Anwesenheitsliste"));
    row("CB1", "GroupBox2", QStringLiteral("Melder 1"));
    row("CB16", "GroupBox2", QStringLiteral("Melder 16"));
    row("CB17", "GroupBox2", QStringLiteral("Melder 17"));
    row("CB32", "GroupBox2", QStringLiteral("Melder 32"));
    row("CBfremd", "GroupBox2", QStringLiteral("unbekannte Melder erlauben"));
    row("HFBox", "Panel2", QStringLiteral(" HF-Modul "));
    row("Label4", "HFBox", QStringLiteral("Frequenzkanal:"));
    row("HFkanal", "HFBox", QString(), QStringLiteral("HF-Kanal"), 2);
    row("Label5", "HFBox", QStringLiteral("Sendeleistung (dBm):"));
    row("HFpower", "HFBox", QString());
    row("Label6", "HFBox", QStringLiteral("Frequenzband:"));
    // The band label shows "- no data -" until a device is read; after a read it shows the band,
    // such as "868 MHz".
    row("freqband", "HFBox", QStringLiteral("- no data -"));
    row("GroupBox1", "Panel2", QStringLiteral(" Geräte-Grundeinstellung "));
    row("RBereignis", "GroupBox1", QStringLiteral("ereignisgesteuerter Betrieb"));
    row("RBzeitraster", "GroupBox1", QStringLiteral("Zeitraster-Betrieb"));
    row("raster", "GroupBox1", QString(), QStringLiteral("Abfrage-Zeitraster (mindestens 5!)"), 3);
    row("Label3", "GroupBox1", QStringLiteral("x 0,1s"));
    row("CBmonitor", "GroupBox1", QStringLiteral("nur Empfangsbetrieb"));
    // zusmul, Label8 and Lzdelay are hidden; for a hidden field the text column holds its design
    // text, and only hidden fields have it compared.
    row("zusmul", "GroupBox1", QStringLiteral("  3"),
        QStringLiteral("Zeitdelay Kanal-Mulitplikator"), 3);
    row("Label8", "GroupBox1", QStringLiteral("ms"));
    row("GroupBox3", "Panel2", QStringLiteral(" Empfangstoleranz pro Melder "));
    row("timeout", "GroupBox3", QString(), QStringLiteral("max. Rückmeldezeitraum"), 3);
    row("Label1", "GroupBox3", QStringLiteral("Toleranz"));
    row("Label2", "GroupBox3", QStringLiteral("1 Digit !"));
    row("RBoff", "GroupBox3", QStringLiteral("- keine Prüfung -"));
    row("RBsec", "GroupBox3", QStringLiteral("Sekunden"));
    row("RBmin", "GroupBox3", QStringLiteral("Minuten"));
    row("RBstd", "GroupBox3", QStringLiteral("Stunden"));
    // Lzdelay sits directly on the client area, not inside a group box.
    row("Lzdelay", "client", QStringLiteral("0"));
}

void TestReceiverForm::form()
{
    QFETCH(QString, name);
    QFETCH(QString, group);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QFETCH(int, typedLimit);
    ShownReceiver t;
    auto* w = t.window->findChild<QWidget*>(name);
    QVERIFY(w);
    // The direct parent is checked, so moving a control into another container fails its row.
    QCOMPARE(w->parentWidget()->objectName(), group);
    QCOMPARE(w->toolTip(), hint);
    // These three controls exist but are not shown; every other row must be visible.
    const bool hidden = name == QLatin1String("zusmul") || name == QLatin1String("Label8") ||
                        name == QLatin1String("Lzdelay");
    QCOMPARE(w->isVisible(), !hidden);

    const auto colour = [w](QPalette::ColorRole role) { return w->palette().color(role); };
    const QFont font = w->font();
    // Each widget kind has its own font and colour rules; a widget of any other kind fails the
    // row.
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        QCOMPARE(box->title(), text);
        QCOMPARE(font.family(), QStringLiteral("Arial"));
        QVERIFY(font.bold());
        QCOMPARE(font.pixelSize(), 13);
        QCOMPARE(colour(QPalette::WindowText), WidgetStyle::red);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        QCOMPARE(button->text(), text);
        QCOMPARE(font.family(), QStringLiteral("Arial"));
        QVERIFY(font.bold());
        QCOMPARE(font.pixelSize(), 13);
        QCOMPARE(colour(QPalette::ButtonText), WidgetStyle::navy);
        QCOMPARE(colour(QPalette::WindowText), WidgetStyle::navy);
        // A disabled caption stays readable on the panel.
        const QColor greyed = w->palette().color(QPalette::Disabled, QPalette::ButtonText);
        const QColor panel = t.control<QWidget>("Panel2")->palette().color(QPalette::Window);
        // qGray gives a brightness from 0 to 255. The disabled caption and the panel background
        // must differ by more than 60, so 128 against 212 passes with a difference of 84.
        QVERIFY(qAbs(qGray(greyed.rgb()) - qGray(panel.rgb())) > 60);
    } else if (auto* field = qobject_cast<EditField*>(w)) {
        // Visible fields get their text from the refresh, so only a hidden field still holds a
        // fixed design text.
        if (hidden)
            QCOMPARE(field->text(), text);
        QCOMPARE(field->typedLimit(), typedLimit);
        QCOMPARE(font.family(), QStringLiteral("Courier New"));
        QVERIFY(font.bold());
        QCOMPARE(colour(QPalette::Text), WidgetStyle::green);
    } else if (auto* box = qobject_cast<ChoiceBox*>(w)) {
        QVERIFY(box->isEditable());
        // The power box offers exactly the four items of RadioSettings::powerItems, in that order,
        // and stays editable so that a value can be typed.
        QCOMPARE(box->count(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(box->itemText(i), RadioSettings::powerItems().at(i));
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(font.family(), QStringLiteral("Arial"));
        // Lzdelay shows a derived value and takes the bold field green; the other labels are
        // black.
        if (name == QLatin1String("Lzdelay")) {
            QVERIFY(font.bold());
            QCOMPARE(colour(QPalette::WindowText), WidgetStyle::green);
        } else {
            QCOMPARE(colour(QPalette::WindowText), QColor(Qt::black));
        }
    } else {
        QFAIL("unexpected kind of control");
    }
}

void TestReceiverForm::layout()
{
    ShownReceiver t;
    auto* panel = t.control<QWidget>("Panel2");
    // The panel's geometry is fixed in pixels; the checks below are relative to it.
    QCOMPARE(panel->geometry(), QRect(16, 48, 506, 418));

    // Every control of the form lies inside its parent, every text fits.
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        const QWidget* parent = w->parentWidget();
        // Only visible controls placed directly on the panel or on one of its group boxes are
        // checked; widgets nested deeper, such as the parts inside a composite control, are
        // skipped.
        if (!w->isVisible() || (parent != panel && !qobject_cast<const QGroupBox*>(parent)))
            continue;
        // The object name is the failure message, so the control that breaks out of its parent is
        // named.
        QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(w->objectName()));
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->objectName()));
        else if (auto* l = qobject_cast<QLabel*>(w))
            QVERIFY2(textFits(l), qPrintable(l->objectName()));
        else if (auto* f = qobject_cast<EditField*>(w))
            QVERIFY(f->fontMetrics().horizontalAdvance(QStringLiteral("255")) <
                    f->contentsRect().width() - 4);
    }
    const auto geometry = [&t](const char* name) { return t.control<QWidget>(name)->geometry(); };
    // Both band texts the label may show must fit its width.
    for (const char* name : {"868 MHz", "434 MHz"})
        QVERIFY(t.control("freqband")->fontMetrics().horizontalAdvance(QLatin1String(name)) <=
                geometry("freqband").width());

    // The presence list on the left; the three others stacked on its right.
    QVERIFY(geometry("GroupBox2").right() < geometry("HFBox").left());
    QVERIFY(geometry("HFBox").bottom() < geometry("GroupBox1").top());
    QVERIFY(geometry("GroupBox1").bottom() < geometry("GroupBox3").top());

    // Two columns of sixteen with a gap after each eighth box; CBfremd below.
    const int step = geometry("CB2").top() - geometry("CB1").top();
    for (int n = 2; n <= 32; ++n) {
        const QRect box = geometry(qPrintable(QStringLiteral("CB%1").arg(n)));
        const QRect above = geometry(qPrintable(QStringLiteral("CB%1").arg(n - 1)));
        // Box 17 starts the second column: it has the same top as box 1 and lies to the right of
        // box 16.
        if (n == 17) {
            QCOMPARE(box.top(), geometry("CB1").top());
            QVERIFY(box.left() > above.right());
        } else {
            QCOMPARE(box.left(), above.left());
            // Boxes 9 and 25 start a new group of eight and sit 8 pixels further down; every other
            // box sits one step below the box above it.
            QCOMPARE(box.top() - above.top(), n % 8 == 1 ? step + 8 : step);
        }
    }
    // CBfremd must start more than 4 pixels below the bottom of box 16.
    QVERIFY(geometry("CBfremd").top() > geometry("CB16").bottom() + 4);

    // The supervision unit buttons top to bottom.
    QVERIFY(geometry("RBoff").bottom() < geometry("RBsec").top());
    QVERIFY(geometry("RBsec").bottom() < geometry("RBmin").top());
    QVERIFY(geometry("RBmin").bottom() < geometry("RBstd").top());
}

void TestReceiverForm::startState()
{
    // The creation rule's refresh replaces the design texts with the default image.
    ShownReceiver t;
    // " 0" is padded to the channel field's two characters, "  5" and "  2" to three.
    QCOMPARE(t.control<EditField>("HFkanal")->text(), QStringLiteral(" 0"));
    QCOMPARE(t.control<EditField>("raster")->text(), QStringLiteral("  5"));
    QCOMPARE(t.control<EditField>("timeout")->text(), QStringLiteral("  2"));
    QCOMPARE(t.control<ChoiceBox>("HFpower")->currentText(), QStringLiteral("10"));
    // The defaults select event-driven operation and no supervision unit.
    QCOMPARE(checkedNames(t), (QStringList{"RBereignis", "RBoff"}));
}

QTEST_MAIN(TestReceiverForm)
#include "tst_receiverform.moc"
