/*
 * Drives the output unit's window with simulated mouse and key events and compares what its
 * controls show with the bytes of the window's image. Each test starts from a fresh ToolWindow,
 * shown and active, with start-up beeps drained, and ends with the window destroyed and leftover
 * file answers cleared. Most tests build an ImageArray, load it through settings() and refresh
 * with showdata(), then click, type or tab and check the changed cells, the texts, the red covers
 * and the beeps counted by the fake platform. Source fields commit on Return's press and time
 * fields on its release, and the tests check both sides of that moment.
 */
#include "configvalues/configfile.h"
#include "frame/editfield.h"
#include "frame/widgetstyle.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/focusoutwatch.h"
#include "tests/support/testdata.h"
#include "tests/support/toolwindows.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using CellList = QList<QPair<int, int>>;
#include <memory>

namespace {

// Joins a control prefix and a row number into an object name, e.g. ("CBFE", 5) gives "CBFE5".
QString numbered(const char* prefix, int n)
{
    return QLatin1String(prefix) + QString::number(n);
}

} // namespace

// Each private slot is one Qt Test function. The *_data slots supply rows for the slot of the same
// name, which runs once per row between init() and cleanup().
class TestOutputUnitWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startState();
    void layout();
    void shownValues_data();
    void shownValues();
    void unshowableSourcesMarked_data();
    void unshowableSourcesMarked();
    void switchedOffFlags();
    void refreshLeavesImageAndControls();
    void flagCommits_data();
    void flagCommits();
    void sourceCommitByEnter();
    void coveredFieldCommitsByTab();
    void tabOrder();
    void timeFields_data();
    void timeFields();
    void menuCommandDoesNotCommit_data();
    void menuCommandDoesNotCommit();

private:
    // Fails with qFatal rather than QVERIFY because QTest's check macros return without a value
    // and cannot be used in a function that returns a pointer. A misspelt name therefore stops the
    // whole run.
    template <class T = EditField> T* control(const QString& name) const
    {
        T* c = tool->window->findChild<T*>(name);
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return c;
    }
    QCheckBox* box(const char* prefix, int n) const
    {
        return control<QCheckBox>(numbered(prefix, n));
    }
    EditField* field(const QString& name) const { return control(name); }
    const ImageArray& cells() const { return tool->window->image.EDATA; }
    // Loads the image into the window's settings, then runs the same refresh the window uses after
    // a commit, so the test sees what the user would see after a load.
    void refreshWith(const ImageArray& image) const
    {
        tool->window->settings().load(image);
        tool->window->showdata();
    }
    // The point (6, 8) lies inside the 25x17 box geometry that layout() checks.
    void clickBox(QCheckBox* b) const { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, 8)); }
    // Clicks into the field (selecting its text) and types over it.
    void type(const QString& name, const QString& text) const
    {
        EditField* f = field(name);
        QTest::mouseClick(f, Qt::LeftButton);
        QCOMPARE(f->selectedText(), f->text());
        // keyClicks with an empty string sends nothing, so Backspace is used to delete the
        // selected text.
        if (text.isEmpty())
            QTest::keyClick(f, Qt::Key_Backspace);
        else
            QTest::keyClicks(f, text);
    }
    // Returns the topmost child of w's parent at w's centre. This is w itself unless a sibling
    // such as a Pd label lies over it.
    QWidget* coverAt(QWidget* w) const
    {
        return w->parentWidget()->childAt(w->geometry().center());
    }

    // Counts beeps and holds queued answers for file requests. It outlives each test's window
    // because it is a member of the test object.
    FakePlatform fake;
    std::unique_ptr<ToolWindow> tool;
};

void TestOutputUnitWindow::init()
{
    tool = std::make_unique<ToolWindow>(Tool::OutputUnit);
    tool->window->show();
    QVERIFY(QTest::qWaitForWindowActive(tool->window.get()));
    // Drops the beeps made while the window started, so takeBeeps in a test counts only that
    // test's own.
    fake.takeBeeps();
}

void TestOutputUnitWindow::cleanup()
{
    // The window goes first, so that no control of the old window is left when init() makes the
    // next one.
    tool.reset();
    // An answer that a test queued but never used would otherwise go to the next test's file
    // request.
    fake.fileAnswers.clear();
}

void TestOutputUnitWindow::startState()
{
    // The start-up refresh of the all-zero image.
    QCOMPARE(cells(), ImageArray{});
    // With every byte zero, every F box is ticked, every B box is unticked but enabled, every on
    // box is ticked and no Pd cover shows. Ticked F and on boxes are stored as clear bits.
    for (int n = 1; n <= 16; ++n) {
        QCOMPARE(field(numbered("Q", n))->text(), QStringLiteral(" 0.0"));
        QVERIFY(box("CBFE", n)->isChecked());
        QVERIFY(!box("CBF", n)->isChecked());
        QVERIFY(box("CBF", n)->isEnabled());
        QVERIFY(box("CBe", n)->isChecked());
        QVERIFY(!control<QLabel>(numbered("Pd", n))->isVisible());
    }
    QCOMPARE(field("Fehlerblink")->text(), QStringLiteral("  0"));
    QCOMPARE(field("ResetTest")->text(), QStringLiteral("  0"));
}

void TestOutputUnitWindow::layout()
{
    auto* panel = control<QWidget>("Panel2");
    auto* group = control<QGroupBox>("GroupBox2");
    // Rectangles are in the parent's pixel coordinates: the panel in the window's, the group in
    // the panel's, and the controls below in the group's.
    QCOMPARE(panel->geometry(), QRect(16, 48, 489, 473));
    QCOMPARE(group->parentWidget(), panel);
    QCOMPARE(group->geometry(), QRect(8, 8, 473, 449));
    QCOMPARE(group->title(), QStringLiteral(" 16 x OpenCollector Ausgänge "));
    QVERIFY(panel->geometry().bottom() < control<QWidget>("warnlabel")->geometry().top());

    auto* reset = control<QPushButton>("Breset");
    QCOMPARE(reset->parentWidget(), group);
    QCOMPARE(reset->geometry(), QRect(232, 392, 217, 41));
    QVERIFY(reset->isVisible());

    QCOMPARE(field("Q7")->geometry(), QRect(64, 200, 45, 20));
    QCOMPARE(field("Q7")->toolTip(), QStringLiteral("Datenquelle (Format: Melder.Eingang)"));
    QCOMPARE(field("Q7")->typedLimit(), 4);
    QCOMPARE(box("CBFE", 5)->geometry(), QRect(128, 154, 25, 17));
    QCOMPARE(box("CBF", 5)->geometry(), QRect(152, 154, 25, 17));
    QCOMPARE(box("CBe", 5)->geometry(), QRect(184, 154, 25, 17));
    QCOMPARE(control<QLabel>("Pd16")->geometry(), QRect(56, 416, 121, 20));
    QCOMPARE(control<QLabel>("Pd16")->text(), QStringLiteral("-inaktiv-"));
    QCOMPARE(field("Fehlerblink")->geometry(), QRect(344, 294, 42, 30));
    QCOMPARE(field("Fehlerblink")->toolTip(), QStringLiteral("Blinkfrequenz bei Fehlerzustand"));
    QCOMPARE(field("ResetTest")->geometry(), QRect(344, 342, 42, 30));
    QCOMPARE(field("ResetTest")->toolTip(),
             QStringLiteral("Ausgänge nach Reset für diese Zeit aktiv geschaltet"));
    for (const char* name : {"Fehlerblink", "ResetTest"})
        QCOMPARE(field(name)->typedLimit(), 3);
    for (auto* b : group->findChildren<QCheckBox*>())
        QCOMPARE(b->focusPolicy(), Qt::StrongFocus);

    // Every caption is shown whole and lies inside the group.
    const QRect inGroup = group->rect();
    // textFits comes from the test support code. Each failure message names the label's text, so a
    // clipped caption can be found.
    for (auto* l : group->findChildren<QLabel*>()) {
        QVERIFY2(textFits(l), qPrintable(l->text()));
        QVERIFY2(inGroup.contains(l->geometry()), qPrintable(l->text()));
    }
    // Every widget in the group is covered, including the Pd covers and the reset button.
    for (auto* w : group->findChildren<QWidget*>())
        QVERIFY2(inGroup.contains(w->geometry()), qPrintable(w->objectName()));
}

void TestOutputUnitWindow::shownValues_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("cellA");
    QTest::addColumn<int>("valueA");
    QTest::addColumn<int>("cellB");
    QTest::addColumn<int>("valueB");
    QTest::addColumn<QString>("shown");
    // A source field reads two cells, the detector at 15 + n and the input 16 cells further on. Q1
    // reads cells 16 and 32, so 5 and 1 show as " 5.1", padded to four characters.
    QTest::newRow("Q1") << "Q1" << 16 << 5 << 32 << 1 << " 5.1";
    QTest::newRow("Q16") << "Q16" << 31 << 20 << 47 << 4 << "20.4";
    // 200.7 has five characters, one more than the four a user may type, and it still shows whole.
    QTest::newRow("Q2 not cut") << "Q2" << 17 << 200 << 33 << 7 << "200.7";
    // An input byte of 0 still shows as ".0", the value as it is stored.
    QTest::newRow("input 0 as stored") << "Q9" << 24 << 5 << 40 << 0 << " 5.0";
    // Both time rows set cells 50 and 55 alike. Fehlerblink reads cell 50 and shows 5 as "  5",
    // ResetTest reads cell 55 and shows "255", so each field reads only its own cell.
    QTest::newRow("Fehlerblink") << "Fehlerblink" << 50 << 5 << 55 << 255 << "  5";
    QTest::newRow("ResetTest") << "ResetTest" << 50 << 5 << 55 << 255 << "255";
}

void TestOutputUnitWindow::shownValues()
{
    QFETCH(QString, control);
    QFETCH(int, cellA);
    QFETCH(int, valueA);
    QFETCH(int, cellB);
    QFETCH(int, valueB);
    QFETCH(QString, shown);
    ImageArray image{};
    // Every other cell stays zero, and the check after the refresh makes sure the refresh wrote
    // nothing back.
    image[std::size_t(cellA)] = std::uint8_t(valueA);
    image[std::size_t(cellB)] = std::uint8_t(valueB);
    refreshWith(image);
    QCOMPARE(field(control)->text(), shown);
    QCOMPARE(cells(), image);
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestOutputUnitWindow::unshowableSourcesMarked_data()
{
    QTest::addColumn<int>("detector");
    QTest::addColumn<int>("input");
    QTest::addColumn<QString>("note"); // the tooltip of a marked field; empty: not marked
    // Detectors outside 1 to 32 and inputs outside 1 to 4 each add one line to the note. 200.17
    // breaks both limits and gets two lines.
    const QString source = QStringLiteral("Gespeicherte Quelle: ");
    QTest::newRow("12.34, seen as 12.3")
        << 12 << 34 << source + "12.34\nEingang 34 liegt außerhalb von 1 bis 4";
    QTest::newRow("125.3, seen as 125.")
        << 125 << 3 << source + "125.3\nMelder 125 liegt außerhalb von 1 bis 32";
    QTest::newRow("200.17") << 200 << 17
                            << source + "200.17\nMelder 200 liegt außerhalb von 1 bis 32\n"
                                        "Eingang 17 liegt außerhalb von 1 bis 4";
    QTest::newRow("33.1") << 33 << 1 << source + "33.1\nMelder 33 liegt außerhalb von 1 bis 32";
    QTest::newRow("5.0") << 5 << 0 << source + "5.0\nEingang 0 liegt außerhalb von 1 bis 4";
    // "0.123" is longer than the field, so the note names the stored value and gives no range
    // line.
    QTest::newRow("0.123, seen as 0.12")
        << 0 << 123 << QStringLiteral("Gespeicherter Wert: 0.123 (länger als das Feld)");
    QTest::newRow("32.4") << 32 << 4 << QString();
    QTest::newRow("1.1") << 1 << 1 << QString();
    QTest::newRow("special setting 0.0") << 0 << 0 << QString();
}

// A stored source the form does not offer, or whose text does not fit the
// field, shows in red with the whole stored value in the tooltip, so its
// beginning never reads as another, valid source. A commit takes the mark away.
void TestOutputUnitWindow::unshowableSourcesMarked()
{
    QFETCH(int, detector);
    QFETCH(int, input);
    QFETCH(QString, note);
    EditField* q5 = field(QStringLiteral("Q5"));
    const QString hint = q5->toolTip();
    const QColor plain = q5->palette().color(QPalette::Text);
    ImageArray image{};
    // The input cell of a row lies 16 cells after its detector cell, as the shownValues rows also
    // show.
    image[std::size_t(OutputSettings::detectorCell(5))] = std::uint8_t(detector);
    image[std::size_t(OutputSettings::detectorCell(5) + 16)] = std::uint8_t(input);
    refreshWith(image);
    QCOMPARE(cells(), image);
    QCOMPARE(fake.takeBeeps(), 0);
    // The text holds the whole stored pair even when it is out of range or too long. Only the
    // colour and the tooltip mark it.
    QCOMPARE(q5->text().trimmed(), QStringLiteral("%1.%2").arg(detector).arg(input));
    QCOMPARE(q5->toolTip(), note.isEmpty() ? hint : note);
    QCOMPARE(q5->palette().color(QPalette::Text), note.isEmpty() ? plain : WidgetStyle::red);
    // Its neighbour, holding a source the form offers, is not marked.
    QCOMPARE(field(QStringLiteral("Q6"))->toolTip(), hint);

    // Committing the valid source 7.2 with Return must give back the field's usual tooltip and
    // text colour.
    type(QStringLiteral("Q5"), QStringLiteral("7.2"));
    QTest::keyClick(q5, Qt::Key_Return);
    QCOMPARE(q5->text(), QStringLiteral(" 7.2"));
    QCOMPARE(q5->toolTip(), hint);
    QCOMPARE(q5->palette().color(QPalette::Text), plain);
}

void TestOutputUnitWindow::switchedOffFlags()
{
    ImageArray image{};
    image[53] = 1;   // F of output 1 off
    image[48] = 1;   // B of output 1 stored
    image[52] = 128; // output 16 off
    refreshWith(image);

    // F of output 1 is off, so its B box is disabled, yet it still shows the stored B bit as
    // ticked.
    QVERIFY(!box("CBFE", 1)->isChecked());
    QVERIFY(!box("CBF", 1)->isEnabled());
    QVERIFY(box("CBF", 1)->isChecked());
    for (int n = 2; n <= 16; ++n) {
        QVERIFY(box("CBFE", n)->isChecked());
        QVERIFY(box("CBF", n)->isEnabled());
    }

    // Row 16 is covered but for its on box.
    auto* cover = control<QLabel>("Pd16");
    QVERIFY(cover->isVisible());
    QVERIFY(!box("CBe", 16)->isChecked());
    for (QWidget* covered :
         {static_cast<QWidget*>(field("Q16")), static_cast<QWidget*>(box("CBFE", 16)),
          static_cast<QWidget*>(box("CBF", 16))})
        QCOMPARE(coverAt(covered), cover);
    // The on box of a covered row stays reachable, and is the only one of its row's controls that
    // is.
    QCOMPARE(coverAt(box("CBe", 16)), box("CBe", 16));
    for (int n = 1; n <= 15; ++n)
        QVERIFY(!control<QLabel>(numbered("Pd", n))->isVisible());
    QCOMPARE(cells(), image);

    // A click through the cover reaches nothing; the on box switches the output on.
    const QPoint onCover = field("Q16")->geometry().center() - cover->geometry().topLeft();
    // The click position is the Q16 centre, turned into the cover's own coordinates.
    QTest::mouseClick(cover, Qt::LeftButton, {}, onCover);
    QCOMPARE(cells(), image);
    clickBox(box("CBe", 16));
    // Ticking the on box clears bit 7 of cell 52, which the image set to 128 to switch output 16
    // off. The refresh that follows hides the cover.
    QCOMPARE(int(cells()[52]), 0);
    QVERIFY(!cover->isVisible());
    QCOMPARE(coverAt(field("Q16")), field("Q16"));
}

void TestOutputUnitWindow::refreshLeavesImageAndControls()
{
    // The list of boxes is taken once, since refreshes do not add or remove controls.
    const auto boxes = tool->window->findChildren<QCheckBox*>();
    for (int round = 0; round < 4; ++round) {
        const ImageArray image = randomImage();
        refreshWith(image);
        QCOMPARE(cells(), image);

        QStringList before;
        for (auto* f : tool->window->findChildren<EditField*>())
            before << f->text();
        // Each spy is held by a unique_ptr because QSignalSpy cannot be copied or moved into a
        // vector.
        std::vector<std::unique_ptr<QSignalSpy>> toggles;
        for (auto* b : boxes) {
            before << QString::number(b->isChecked()) + QString::number(b->isEnabled());
            toggles.push_back(std::make_unique<QSignalSpy>(b, &QCheckBox::toggled));
        }
        // The pattern matches only the row covers Pd1 to Pd16.
        for (auto* l : tool->window->findChildren<QLabel*>(QRegularExpression("^Pd\\d+$")))
            before << QString::number(l->isVisible());

        // A second refresh of an image already shown must change no text, tick, enable state or
        // cover, and must send no toggled signal that could write back into the image.
        tool->window->showdata();
        QStringList after;
        for (auto* f : tool->window->findChildren<EditField*>())
            after << f->text();
        for (auto* b : boxes)
            after << QString::number(b->isChecked()) + QString::number(b->isEnabled());
        for (auto* l : tool->window->findChildren<QLabel*>(QRegularExpression("^Pd\\d+$")))
            after << QString::number(l->isVisible());
        QCOMPARE(after, before);
        QCOMPARE(cells(), image);
        // A toggled signal here would mean the refresh had reset a box.
        for (const auto& spy : toggles)
            QCOMPARE(spy->count(), 0);
    }
}

void TestOutputUnitWindow::flagCommits_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("setWhenTicked");
    // The flag cells are F at 53 + (n-1)/8, on at 51 + (n-1)/8 and B at 48 + (n-1)/8, with bit
    // (n-1)%8 as the mask. CBFE3 gives cell 53 with mask 4, CBe9 gives cell 52 with mask 1, and
    // CBF16 gives cell 49 with mask 128. F and on are stored as clear bits when ticked.
    QTest::newRow("CBFE3") << "CBFE" << 3 << 53 << 4 << false;
    QTest::newRow("CBe9") << "CBe" << 9 << 52 << 1 << false;
    QTest::newRow("CBF16") << "CBF" << 16 << 49 << 128 << true;
}

void TestOutputUnitWindow::flagCommits()
{
    QFETCH(QString, prefix);
    QFETCH(int, output);
    QFETCH(int, cell);
    QFETCH(int, mask);
    QFETCH(bool, setWhenTicked);
    // Any image in which the row is in use with F ticked, so every box is free.
    ImageArray image = randomImage();
    // Clearing the output's bits in the on and F cells ticks both boxes, so the row has no cover
    // and its B box is enabled, whatever the random image holds.
    image[std::size_t(51 + (output - 1) / 8)] &= std::uint8_t(~mask);
    image[std::size_t(53 + (output - 1) / 8)] &= std::uint8_t(~mask);
    refreshWith(image);
    const std::size_t blinkCell = std::size_t(48 + (output - 1) / 8);
    auto* b = control<QCheckBox>(prefix + QString::number(output));
    auto* blink = box("CBF", output);
    auto* cover = control<QLabel>(numbered("Pd", output));
    const bool blinkTicked = blink->isChecked();

    for (int click = 0; click < 2; ++click) {
        const ImageArray before = cells();
        clickBox(b);
        const bool ticked = b->isChecked();
        // For CBFE and CBe a tick clears the bit, and for CBF a tick sets it.
        QCOMPARE(bool(cells()[std::size_t(cell)] & mask), ticked == setWhenTicked);
        ImageArray rest = cells();
        // Flipping the clicked bit back must restore the image as it was before the click, so the
        // click changed no other bit.
        rest[std::size_t(cell)] ^= std::uint8_t(mask);
        QCOMPARE(rest, before);
        // The refresh after the click: F enables B, on uncovers the row; the
        // source and the other flags stay.
        if (prefix == QLatin1String("CBFE")) {
            QCOMPARE(blink->isEnabled(), ticked);
            QCOMPARE(blink->isChecked(), blinkTicked);
            QCOMPARE(bool(cells()[blinkCell] & mask), blinkTicked);
        }
        if (prefix == QLatin1String("CBe"))
            QCOMPARE(cover->isVisible(), !ticked);
        QCOMPARE(field(numbered("Q", output))->text(),
                 OutputSettings::showquelle(cells(), 15 + output));
    }
    // Two clicks toggle the bit twice, which brings back the starting image.
    QCOMPARE(cells(), image);
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestOutputUnitWindow::sourceCommitByEnter()
{
    const ImageArray image = randomImage();
    refreshWith(image);
    // Pending texts elsewhere show whether a refresh follows the commit.
    field("Q8")->setText(QStringLiteral("9.9"));
    field("Fehlerblink")->setText(QStringLiteral("77"));

    // The field takes four typed characters, so "5.789" becomes "5.78".
    type(QStringLiteral("Q7"), QStringLiteral("5.789"));
    QCOMPARE(field("Q7")->text(), QStringLiteral("5.78")); // four typed characters at most
    QTest::keyPress(field("Q7"), Qt::Key_Return);          // commits on the way down
    // The input 78 lies above 4. The stored input becomes 4 and one beep sounds, while detector 5
    // is stored as typed.
    QCOMPARE(int(cells()[22]), 5);
    QCOMPARE(int(cells()[38]), 4);
    QCOMPARE(fake.takeBeeps(), 1);
    QCOMPARE(field("Q7")->text(), QStringLiteral(" 5.4"));
    QCOMPARE(field("Q7")->selectedText(), QStringLiteral(" 5.4"));
    QTest::keyRelease(field("Q7"), Qt::Key_Return);

    // Putting the two cells back must give the starting image, so the commit wrote only Q7's
    // cells. The pending Q8 and Fehlerblink texts show that no refresh followed the commit.
    ImageArray rest = cells();
    rest[22] = image[22];
    rest[38] = image[38];
    QCOMPARE(rest, image);
    QCOMPARE(field("Q8")->text(), QStringLiteral("9.9"));
    QCOMPARE(field("Fehlerblink")->text(), QStringLiteral("77"));

    // The keypad's Enter commits as well; the next value replaces the selection.
    QTest::keyClicks(field("Q7"), QStringLiteral("12.3"));
    // No beep is expected here because input 3 lies in range. Text selected after the last commit
    // is replaced by the new keys.
    QTest::keyClick(field("Q7"), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(field("Q7")->text(), QStringLiteral("12.3"));
    QCOMPARE(int(cells()[22]), 12);
    QCOMPARE(int(cells()[38]), 3);
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestOutputUnitWindow::coveredFieldCommitsByTab()
{
    ImageArray image{};
    image[52] = 1; // output 9 off
    refreshWith(image);
    // Output 9 is switched off through bit 0 of cell 52, so Pd9 covers its row.
    QVERIFY(control<QLabel>("Pd9")->isVisible());

    // Row 8's last stop is its on box; Tab goes on to row 9's source field.
    box("CBe", 8)->setFocus();
    QTest::keyClick(box("CBe", 8), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field("Q9"));
    QCOMPARE(field("Q9")->selectedText(), QStringLiteral(" 0.0"));
    QTest::keyClicks(field("Q9"), QStringLiteral("3.2"));
    QTest::keyClick(field("Q9"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box("CBFE", 9));
    // Leaving by Tab commits the covered field's 3.2 into cells 24 and 40 and leaves the on bit in
    // cell 52 as it was.
    QCOMPARE(int(cells()[24]), 3);
    QCOMPARE(int(cells()[40]), 2);
    QCOMPARE(field("Q9")->text(), QStringLiteral(" 3.2"));
    QCOMPARE(int(cells()[52]), 1);
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestOutputUnitWindow::tabOrder()
{
    // Row by row: the source field, then the F, B and on boxes; a B box rests
    // while its F is off.
    QStringList expected;
    // Q1 has the focus at the start, so the first Tab already reaches CBFE1, and Q1 is left out of
    // the list.
    for (int n = 1; n <= 16; ++n) {
        if (n > 1)
            expected << numbered("Q", n);
        expected << numbered("CBFE", n);
        // On the all-zero image every B box is enabled, yet the check follows the form's state
        // rather than assuming it.
        if (box("CBF", n)->isEnabled())
            expected << numbered("CBF", n);
        expected << numbered("CBe", n);
    }
    expected << "Fehlerblink"
             << "Breset"
             << "ResetTest";
    field("Q1")->setFocus();
    QStringList visited;
    // One Tab for each expected stop, with the focused widget's name recorded after each press.
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
    // Passing through commits unchanged values.
    QCOMPARE(cells(), ImageArray{});
    // Tabbing through every field commits values that are unchanged, so the image stays zero and
    // no beep sounds.
    QCOMPARE(fake.takeBeeps(), 0);
}

void TestOutputUnitWindow::timeFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("cell");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");
    // Typed time values outside 0 to 255, letters and an empty field each store the nearest valid
    // value or 0 and sound one beep. A leading blank is accepted without a beep.
    QTest::newRow("above") << "Fehlerblink" << 50 << "300" << 255 << "255" << 1;
    QTest::newRow("negative") << "Fehlerblink" << 50 << "-5" << 0 << "  0" << 1;
    QTest::newRow("letters") << "ResetTest" << 55 << "abc" << 0 << "  0" << 1;
    QTest::newRow("empty") << "Fehlerblink" << 50 << "" << 0 << "  0" << 1;
    QTest::newRow("leading blank") << "ResetTest" << 55 << " 42" << 42 << " 42" << 0;
}

void TestOutputUnitWindow::timeFields()
{
    QFETCH(QString, name);
    QFETCH(int, cell);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    ImageArray image{};
    // A starting 17 makes it possible to tell a commit apart from no commit, since 0 is among the
    // stored results.
    image[std::size_t(cell)] = 17;
    refreshWith(image);
    type(name, typed);
    QTest::keyPress(field(name), Qt::Key_Return); // commits on the way up
    // After the key press the cell still holds 17, so time fields commit only when Return is
    // released.
    QCOMPARE(int(cells()[std::size_t(cell)]), 17);
    QTest::keyRelease(field(name), Qt::Key_Return);
    QCOMPARE(int(cells()[std::size_t(cell)]), stored);
    QCOMPARE(field(name)->text(), shown);
    QCOMPARE(field(name)->selectedText(), shown);
    QCOMPARE(fake.takeBeeps(), beeps);
    // Apart from the field's own cell the image must still hold only zeros.
    image[std::size_t(cell)] = std::uint8_t(stored);
    QCOMPARE(cells(), image);
}

void TestOutputUnitWindow::menuCommandDoesNotCommit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<CellList>("stored");
    // Each pair is a cell and its expected byte. Q3 stores detector 7 in cell 18 and input 1 in
    // cell 34, and Fehlerblink stores 77 in cell 50.
    QTest::newRow("source") << "Q3"
                            << "7.1"
                            << " 7.1" << CellList{{18, 7}, {34, 1}};
    QTest::newRow("time") << "Fehlerblink"
                          << "77"
                          << " 77" << CellList{{50, 77}};
}

void TestOutputUnitWindow::menuCommandDoesNotCommit()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(CellList, stored);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.oc1"));
    // Queues the temporary path as the fake platform's answer to a file request, so saving writes
    // into the temporary folder.
    fake.fileAnswers << path;
    type(name, typed);
    // The watch records the reasons for the field's focus-out events, which shows the focus left
    // only for the popup.
    FocusOutWatch watch(field(name));

    // The menu takes the keyboard without a commit; saving confirms the typed
    // value first, as Enter would, and saves what the form shows.
    auto* datei = control<QMenu>("MDatei");
    datei->popup(tool->window->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(datei->isVisible());
    // Opening the menu moves the focus away only with the popup reason, and the image is still all
    // zeros, so the menu did not commit.
    QCOMPARE(watch.reasons, QList<Qt::FocusReason>{Qt::PopupFocusReason});
    QCOMPARE(cells(), ImageArray{});
    // Saving commits the typed value first, so the cells and the saved file both hold the value
    // the field shows.
    control<QAction>("Speichern1")->trigger();
    datei->close();

    ImageArray expected{};
    for (const auto& [cell, value] : stored)
        expected[std::size_t(cell)] = std::uint8_t(value);
    QCOMPARE(cells(), expected);
    QCOMPARE(field(name)->text(), shown);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Reading the file back checks that the saved cells match the window's image after the commit.
    const auto saved = ConfigFile::read(file);
    QVERIFY(saved);
    QCOMPARE(saved->cells, expected);
    QCOMPARE(fake.takeBeeps(), 0);
}

// Creates the application and runs every test slot in the order it is declared.
QTEST_MAIN(TestOutputUnitWindow)
#include "tst_outputunitwindow.moc"
