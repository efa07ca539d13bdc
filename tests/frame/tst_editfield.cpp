#include "frame/editfield.h"
#include "frame/systembeep.h"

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
    void enterReleaseWithoutItsPress();
    void clickAndFocusSelectAll();
    void typedLimit();
    void choiceBoxReportsUserChangesOnly();
    void choiceBoxTakesTypedText_data();
    void choiceBoxTakesTypedText();
    void choiceBoxWheelNeedsFocus();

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
    QTest::newRow("program puts the focus aside") << focusAsideReason << false;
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

// The release of an Enter whose press went elsewhere (a dialog it confirmed, a
// menu command it chose) is not the user confirming the field.
void TestEditField::enterReleaseWithoutItsPress()
{
    QSignalSpy committed(field, &EditField::committed);
    QTest::keyRelease(field, Qt::Key_Return);
    QCOMPARE(committed.count(), 0);

    // A press the field saw, then the focus away and back: that press is spent.
    QTest::keyPress(field, Qt::Key_Return);
    button->setFocus();
    field->setFocus();
    committed.clear(); // the commit of leaving
    QTest::keyRelease(field, Qt::Key_Return);
    QCOMPARE(committed.count(), 0);

    QTest::keyPress(field, Qt::Key_Enter);
    QTest::keyRelease(field, Qt::Key_Enter);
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

    // Typing alone reports nothing: "-8" passes through "-" on its way.
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, QStringLiteral("-"));
    QCOMPARE(changed.count(), 0);

    Q_EMIT box->activated(2); // a choice from the list
    QCOMPARE(changed.takeFirst().at(0).toInt(), 2);
    QTest::keyClick(box, Qt::Key_Up); // the arrow keys choose too, from item 1
    QCOMPARE(changed.takeFirst().at(0).toInt(), 0);
    QTest::keyClick(box, Qt::Key_Return); // nothing typed since: nothing to take
    QCOMPARE(changed.count(), 0);
}

void TestEditField::choiceBoxTakesTypedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter"); // else by leaving with Tab
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shown");
    QTest::newRow("-8") << "-8" << true << 0 << "-8";
    QTest::newRow("-2, leaving") << "-2" << false << 1 << "-2";
    QTest::newRow("4 without its space") << "4" << true << 2 << " 4";
    QTest::newRow("10") << "10" << true << 3 << "10";
    QTest::newRow("spaces anywhere") << " - 8 " << false << 0 << "-8";
    QTest::newRow("no item") << "5" << true << -1 << "5";
    QTest::newRow("only part of an item") << "1" << false << -1 << "1";
    QTest::newRow("empty") << "" << true << -1 << "";
}

// Typed text is taken on Enter or on leaving, like an edit field's: the item it
// names, spaces ignored, or -1 with the correction beep.
void TestEditField::choiceBoxTakesTypedText()
{
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(int, index);
    QFETCH(QString, shown);
    int beeps = 0;
    setBeepHandler([&beeps] { ++beeps; });
    auto* box = new ChoiceBox({"-8", "-2", " 4", "10"}, window.get());
    box->setCurrentIndex(3);
    box->show();
    QWidget::setTabOrder(box, button);
    box->setFocus();
    QSignalSpy changed(box, &ChoiceBox::userChanged);
    box->lineEdit()->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, typed);
    QCOMPARE(changed.count(), 0);

    if (byEnter) {
        QTest::keyPress(box, Qt::Key_Return);
        QCOMPARE(changed.count(), 1);
        QTest::keyRelease(box, Qt::Key_Return);
    } else {
        QTest::keyClick(box, Qt::Key_Tab);
        QVERIFY(!box->hasFocus());
    }
    setBeepHandler({});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), index);
    QCOMPARE(box->currentText(), shown);
    QCOMPARE(beeps, index < 0 ? 1 : 0);
}

// Scrolling the form past the box must not change it; the box it acts on has the
// focus.
void TestEditField::choiceBoxWheelNeedsFocus()
{
    auto* box = new ChoiceBox({"-8", "-2", " 4", "10"}, window.get());
    box->setCurrentIndex(3);
    box->show();
    QSignalSpy changed(box, &ChoiceBox::userChanged);
    const auto wheel = [box] {
        const QPointF at = box->rect().center();
        QWheelEvent event(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &event);
        return event.isAccepted();
    };
    button->setFocus();
    QVERIFY(!wheel()); // passed on to the form
    QCOMPARE(box->currentIndex(), 3);
    QCOMPARE(changed.count(), 0);

    box->setFocus();
    wheel();
    QCOMPARE(box->currentIndex(), 2);
    QCOMPARE(changed.count(), 1);
}

QTEST_MAIN(TestEditField)
#include "tst_editfield.moc"
