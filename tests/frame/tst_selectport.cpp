#include "frame/uselectport.h"
#include "tests/support/aliasfolder.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <fcntl.h>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

enum class WayOut { ClickEntry, CancelButton, EscapeKey, CloseBox };
Q_DECLARE_METATYPE(WayOut)

namespace {

// The dialog over a stand-in main window, with a port list the test sets and the
// callbacks recorded.
struct Harness
{
    QWidget host;
    TFSelectPort* dialog = nullptr;
    QStringList ports{"COM3", "com10", "COM1"};
    bool listerFails = false;
    QStringList applied;
    QStringList errors;

    Harness()
    {
        host.setGeometry(200, 150, 640, 480);
        host.show();
        dialog = new TFSelectPort(&host);
        dialog->setPortLister([this] {
            if (listerFails)
                throw std::runtime_error("Invalid data type for '\\Device\\Serial9'");
            return ports;
        });
        dialog->setErrorHandler([this](const QString& message) { errors.append(message); });
        dialog->setApplyPort([this](const QString& name) { applied.append(name); });
    }

    QListWidget* list() const { return dialog->findChild<QListWidget*>(QStringLiteral("LBcom")); }
    QPushButton* cancel() const
    {
        return dialog->findChild<QPushButton*>(QStringLiteral("ButCancel"));
    }

    QStringList entries() const
    {
        QStringList texts;
        for (int row = 0; row < list()->count(); ++row)
            texts.append(list()->item(row)->text());
        return texts;
    }

    // As the main window opens it, but without a modal loop.
    void open(const QString& current)
    {
        dialog->selectedport = current;
        dialog->show();
    }

    void clickEntry(const QString& text, Qt::KeyboardModifiers modifiers = {})
    {
        const QList<QListWidgetItem*> found = list()->findItems(text, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(text));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers,
                          list()->visualItemRect(found.first()).center());
    }
};

} // namespace

class TestSelectPort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The line under the list says what is behind the current port, or behind the
    // entry under the pointer: a COM name bound to a pseudo-terminal is a
    // simulated port.
    void deviceLine()
    {
#ifdef Q_OS_UNIX
        AliasFolder config;
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString pty = QString::fromLocal8Bit(::ptsname(master));
        QVERIFY(config.bind(QStringLiteral("COM7"), pty));
        QVERIFY(config.bind(QStringLiteral("COM8"), config.path() + QStringLiteral("/gone")));
        Harness h;
        h.ports = {"COM7", "COM8"};
        h.open(QStringLiteral("COM7"));
        auto* line = h.dialog->findChild<QLabel*>(QStringLiteral("LBdevice"));
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("COM7: simulierter Port (%1)").arg(pty));

        Q_EMIT h.list()->itemEntered(h.list()->item(1));
        QCOMPARE(line->text(), QStringLiteral("COM8: %1/gone: kein Gerät").arg(config.path()));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(h.list()->viewport(), &leave);
        QVERIFY(line->text().startsWith(QStringLiteral("COM7: simulierter Port")));
        QVERIFY(h.applied.isEmpty()); // pointing chooses nothing
        ::close(master);
#else
        QSKIP("COM name bindings exist on Linux only");
#endif
    }

    void formAndControls()
    {
        Harness h;
        h.open(QStringLiteral("COM1"));
        TFSelectPort& dialog = *h.dialog;

        QCOMPARE(dialog.windowTitle(), QStringLiteral("Auswahl COM-Port"));
        QCOMPARE(dialog.height(), 301 + 50); // with the device line below
        // At least the form's 217 px, and room for the title in a bold face a
        // quarter larger than the application's (openbox cut it at 217 px to
        // "Auswah… M-Port") beside a title bar's icon and three buttons.
        QVERIFY(dialog.width() >= 217);
        QFont bold = QApplication::font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.25);
        QVERIFY(dialog.width() >=
                QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 4 * 24);
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        const Qt::WindowFlags flags = dialog.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(dialog.font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(dialog.font().pixelSize(), 11);
        const QPoint offCentre = dialog.frameGeometry().center() - h.host.frameGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 2, "not centred over the main window");

        QVERIFY(h.list());
        QVERIFY(h.cancel());
        QCOMPARE(h.list()->size(), QSize(113, 283));
        // The button takes what the title adds to the width.
        QCOMPARE(h.cancel()->size(), QSize(79 + dialog.width() - 217, 283));
        QVERIFY(h.list()->geometry().right() < h.cancel()->geometry().left());
        QCOMPARE(h.cancel()->text(), QStringLiteral("cancel"));
        for (QWidget* control :
             {static_cast<QWidget*>(h.list()), static_cast<QWidget*>(h.cancel())}) {
            QCOMPARE(control->font().family(), QStringLiteral("Arial"));
            QCOMPARE(control->font().pixelSize(), 13);
            QVERIFY(control->font().bold());
        }

        // Sorted as text without regard to case, nothing chosen yet.
        QCOMPARE(h.entries(), (QStringList{"COM1", "com10", "COM3"}));
        QVERIFY(h.list()->selectedItems().isEmpty());
        QCOMPARE(dialog.previousport, QStringLiteral("COM1"));
        QVERIFY(h.applied.isEmpty());
    }

    void everyClosingAppliesOnce_data()
    {
        QTest::addColumn<WayOut>("way");
        QTest::addColumn<QString>("applied");

        // Each way out starts from a choice not yet applied (COM5) over the port the
        // dialog opened with (COM1), so the rows tell restoring from keeping.
        QTest::newRow("click on an entry") << WayOut::ClickEntry << "COM3";
        QTest::newRow("cancel button") << WayOut::CancelButton << "COM1";
        QTest::newRow("Escape") << WayOut::EscapeKey << "COM1";
        QTest::newRow("close box") << WayOut::CloseBox << "COM5";
    }

    void everyClosingAppliesOnce()
    {
        QFETCH(WayOut, way);
        QFETCH(QString, applied);
        Harness h;
        h.dialog->selectedport = QStringLiteral("COM1");
        QTimer::singleShot(0, h.dialog, [&h, way] {
            h.dialog->selectedport = QStringLiteral("COM5");
            switch (way) {
            case WayOut::ClickEntry:
                h.clickEntry(QStringLiteral("COM3"));
                break;
            case WayOut::CancelButton:
                QTest::mouseClick(h.cancel(), Qt::LeftButton);
                break;
            case WayOut::EscapeKey:
                QTest::keyClick(h.list(), Qt::Key_Escape);
                break;
            case WayOut::CloseBox:
                h.dialog->close();
                break;
            }
        });
        // Not closed within the patience of the test: end the loop, which fails below.
        QTimer::singleShot(5000, h.dialog, [&h] { h.dialog->done(-1); });

        h.dialog->exec();

        QVERIFY(!h.dialog->isVisible());
        QCOMPARE(h.applied, QStringList{applied});
        QCOMPARE(h.dialog->selectedport, applied);
    }

    void reopeningRefillsWithoutChoosing()
    {
        Harness h;
        h.open(QStringLiteral("COM1"));
        h.clickEntry(QStringLiteral("COM3"));
        QCOMPARE(h.applied, QStringList{"COM3"});

        // The list still holds the chosen entry; refilling removes it.
        h.ports = QStringList{"COM4", "COM2"};
        h.open(h.dialog->selectedport);
        QVERIFY(h.dialog->isVisible());
        QCOMPARE(h.entries(), (QStringList{"COM2", "COM4"}));
        QCOMPARE(h.dialog->previousport, QStringLiteral("COM3"));
        QCOMPARE(h.applied, QStringList{"COM3"});

        h.clickEntry(QStringLiteral("COM4"));
        QCOMPARE(h.applied, (QStringList{"COM3", "COM4"}));
    }

    void noSelectionGivesErrorCom()
    {
        Harness h;
        h.open(QStringLiteral("COM1"));
        {
            const QSignalBlocker quiet(h.list());
            h.list()->item(1)->setSelected(true);
        }
        // Ctrl+click takes the selection back, leaving none.
        h.clickEntry(h.list()->item(1)->text(), Qt::ControlModifier);
        QVERIFY(!h.dialog->isVisible());
        QCOMPARE(h.applied, QStringList{"error-COM"});
    }

    void keyboardChoosesFromTheTopWithoutTypeSearch()
    {
        Harness h;
        h.open(QStringLiteral("COM1"));
        QVERIFY(QTest::qWaitForWindowActive(h.dialog));
        h.list()->setFocus(Qt::TabFocusReason);
        QVERIFY(h.list()->hasFocus());

        QTest::keyClick(h.list(), Qt::Key_C); // every entry begins with it
        QVERIFY(h.dialog->isVisible());
        QVERIFY(h.applied.isEmpty());

        QTest::keyClick(h.list(), Qt::Key_Down);
        QCOMPARE(h.applied, QStringList{"COM1"});
    }

    void failingListerKeepsTheEntries()
    {
        Harness h;
        h.open(QStringLiteral("COM1"));
        QTest::mouseClick(h.cancel(), Qt::LeftButton);
        const QStringList before = h.entries();

        h.listerFails = true;
        h.open(QStringLiteral("COM3"));
        QTRY_COMPARE(h.errors.size(), 1);
        QVERIFY2(h.errors.first().contains(QLatin1String("\\Device\\Serial9")),
                 qPrintable(h.errors.first()));
        QVERIFY(h.dialog->isVisible());
        QCOMPARE(h.entries(), before);
        QCOMPARE(h.dialog->previousport, QStringLiteral("COM3"));

        QTest::keyClick(h.list(), Qt::Key_Escape);
        QCOMPARE(h.applied, (QStringList{"COM1", "COM3"}));
    }
};

QTEST_MAIN(TestSelectPort)
#include "tst_selectport.moc"
