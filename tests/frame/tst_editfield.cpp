#include "editfield.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(EditField::EnterCommit)
Q_DECLARE_METATYPE(Qt::FocusReason)

// The edit field every form uses: when it commits, what it selects, and the
// typed-length limit.
class TestEditField : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void focusLeaving_data();
    void focusLeaving();
    void enterCommits_data();
    void enterCommits();
    void clickAndFocusSelectAll();
    void typedLimit();
    void choiceBoxReportsUserChangesOnly();

private:
    std::unique_ptr<QWidget> window;
    EditField* field = nullptr;
    QPushButton* button = nullptr;
};

void TestEditField::init()
{
    window = std::make_unique<QWidget>();
    field = new EditField(3, EditField::EnterCommit::OnKeyUp, window.get());
    button = new QPushButton(QStringLiteral("Auslesen"), window.get());
    button->move(0, 40);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    field->setFocus();
}

void TestEditField::cleanup()
{
    window.reset();
}

void TestEditField::focusLeaving_data()
{
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("commits");
    QTest::newRow("Tab") << Qt::TabFocusReason << true;
    QTest::newRow("mouse on another control") << Qt::MouseFocusReason << true;
    QTest::newRow("program") << Qt::OtherFocusReason << true;
    QTest::newRow("menu opens") << Qt::PopupFocusReason << false;
    QTest::newRow("Alt to the menu bar") << Qt::MenuBarFocusReason << false;
    QTest::newRow("window deactivated") << Qt::ActiveWindowFocusReason << false;
}

// Leaving for another control commits; a menu or another window does not, so a
// menu command works on the image as it was.
void TestEditField::focusLeaving()
{
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, commits);
    QSignalSpy committed(field, &EditField::committed);
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(field, &out);
    QCOMPARE(committed.count(), commits ? 1 : 0);

    // A click on a button moves the focus, and the commit comes first.
    field->setFocus();
    committed.clear();
    int committedBeforeClick = -1;
    connect(button, &QPushButton::pressed, this,
            [&] { committedBeforeClick = int(committed.count()); });
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(committedBeforeClick, 1);
}

void TestEditField::enterCommits_data()
{
    QTest::addColumn<EditField::EnterCommit>("enter");
    QTest::addColumn<int>("key");
    QTest::newRow("key up, Return") << EditField::EnterCommit::OnKeyUp << int(Qt::Key_Return);
    QTest::newRow("key up, keypad Enter") << EditField::EnterCommit::OnKeyUp << int(Qt::Key_Enter);
    QTest::newRow("key down, Return") << EditField::EnterCommit::OnKeyDown << int(Qt::Key_Return);
    QTest::newRow("key down, keypad Enter")
        << EditField::EnterCommit::OnKeyDown << int(Qt::Key_Enter);
}

// Enter commits once, on the edge the field was made for, and leaves the whole
// (corrected) text selected so the next value replaces it.
void TestEditField::enterCommits()
{
    QFETCH(EditField::EnterCommit, enter);
    QFETCH(int, key);
    auto* f = new EditField(2, enter, window.get());
    f->show();
    f->setFocus();
    QSignalSpy committed(f, &EditField::committed);
    connect(f, &EditField::committed, f, [f] { f->setText(QStringLiteral(" 5")); });
    QTest::keyClicks(f, QStringLiteral("5"));

    QTest::keyPress(f, Qt::Key(key));
    QCOMPARE(committed.count(), enter == EditField::EnterCommit::OnKeyDown ? 1 : 0);
    QTest::keyRelease(f, Qt::Key(key));
    QCOMPARE(committed.count(), 1);
    QCOMPARE(f->selectedText(), QStringLiteral(" 5"));
    QTest::keyClick(f, Qt::Key_A);
    QCOMPARE(committed.count(), 1);
}

void TestEditField::clickAndFocusSelectAll()
{
    field->setText(QStringLiteral("123"));
    button->setFocus();
    QSignalSpy clicked(field, &EditField::clicked);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(2, field->height() / 2));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(field->selectedText(), QStringLiteral("123"));
    button->setFocus();
    field->setFocus(Qt::OtherFocusReason);
    QCOMPARE(field->selectedText(), QStringLiteral("123"));
}

// The limit holds for typing and pasting, not for what the program shows; a
// longer shown text can be shortened but not lengthened.
void TestEditField::typedLimit()
{
    field->setText(QStringLiteral("12345"));
    QCOMPARE(field->text(), QStringLiteral("12345"));
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("6"));
    QCOMPARE(field->text(), QStringLiteral("12345"));
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QStringLiteral("1234"));

    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("98765"));
    QCOMPARE(field->text(), QStringLiteral("987"));
    field->selectAll();
    field->insert(QStringLiteral("abcdef")); // a paste goes the same way
    QCOMPARE(field->text(), QStringLiteral("987"));
}

void TestEditField::choiceBoxReportsUserChangesOnly()
{
    auto* box = new ChoiceBox({"-8", "-2", " 4", "10"}, window.get());
    box->show();
    QSignalSpy changed(box, &ChoiceBox::userChanged);
    box->setCurrentIndex(1);
    QCOMPARE(changed.count(), 0);

    box->lineEdit()->selectAll();
    box->setFocus();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("x"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.takeFirst().at(0).toInt(), -1);

    Q_EMIT box->activated(2); // a choice from the list
    QCOMPARE(changed.takeFirst().at(0).toInt(), 2);
}

QTEST_MAIN(TestEditField)
#include "tst_editfield.moc"
