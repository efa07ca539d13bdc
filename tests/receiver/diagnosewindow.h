#pragma once

#include "diagnostics/diaglog.h"
#include "receiver/logview.h"
#include "receiver/presencegrid.h"
#include "receiver/udiagnose.h"
#include "receiver/urk5e.h"
#include "tests/support/fakeplatform.h"
#include "tests/support/simulatedline.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <memory>

inline QByteArray frameBytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int v : values)
        result += char(v);
    return result;
}

// The receiver's main window with its diagnostic window, each on its own
// simulated line, the clock and the dialogs in the test's hands.
struct DiagnoseFixture
{
    DiagnoseFixture()
        : mainLine(new SimulatedLine), diagLine(new SimulatedLine),
          window(std::make_unique<TFRK5E>(mainLine, nullptr, diagLine))
    {
        fake.clock = QDateTime(QDate(2026, 12, 17), QTime(10, 15, 2));
        diagLine->announceReplies = true;
        window->createStartWindows();
        diag = window->diagnoseWindow();
    }

    // The menu item, as the user opens the window.
    void open() const { window->findChild<QAction*>(QStringLiteral("MDiagnose"))->trigger(); }

    template <class T = QWidget> T* control(const char* name) const
    {
        return diag->findChild<T*>(QLatin1String(name));
    }
    void click(const char* name) const { control<QPushButton>(name)->click(); }
    void tick(const char* name, bool on) const { control<QAbstractButton>(name)->setChecked(on); }
    QString info() const { return control<QLabel>("info")->text(); }
    LogView* log() const { return control<LogView>("Mdata"); }
    PresenceGrid* grid() const { return control<PresenceGrid>("Tanwesend"); }
    QTimer* timer(const char* name) const { return control<QTimer>(name); }

    QStringList logLines() const
    {
        QStringList lines;
        for (qsizetype i = 0; i < log()->lines().size(); ++i)
            lines << log()->lines().line(i);
        return lines;
    }
    // The line's text after its time stamp.
    QStringList logTexts() const
    {
        QStringList texts;
        for (const QString& line : logLines())
            texts << line.section(QStringLiteral(": "), 1);
        return texts;
    }
    // Waits until the log files being written are complete (they are written in
    // the background).
    bool savesDone() const
    {
        return QTest::qWaitFor([this] { return !diag->isSaving(); }, 10000);
    }
    // Bytes from the receiver, delivered through the line's receive event.
    void receive(const QByteArray& bytes) const
    {
        diagLine->inject(bytes);
        QCoreApplication::processEvents();
    }

    QString stamp(const QTime& time) const
    {
        return Diag::timeText(time, Diag::TimeFormats::of(QLocale::system()));
    }

    FakePlatform fake;
    SimulatedLine* mainLine; // owned by the main window
    SimulatedLine* diagLine; // owned by the diagnostic window
    std::unique_ptr<TFRK5E> window;
    TFdiagnose* diag = nullptr;
};
