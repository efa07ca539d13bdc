// Loads and saves a configuration file in each main window, many times over, and
// reports the heap in use and the resident size as the cycles go on: a window
// must not grow with the files it handles.
//   build/bench/filecyclebench [cycles] [--dialogs]
// With --dialogs the file dialogs are the real ones, answered as soon as they
// show; without, the choice is made without a dialog.
#include "bench/procstatus.h"
#include "detector/urk5m.h"
#include "frame/platformservices.h"
#include "outputunit/urk5oc1.h"
#include "receiver/urk5e.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <malloc.h>

namespace {

class CyclePlatform : public PlatformServices
{
public:
    void beep() override {}
    QString chooseFile(QWidget* parent, const FileDialogSettings& settings) override
    {
        if (!realDialogs)
            return file;
        return PlatformServices::chooseFile(parent, settings);
    }

    // Answers the file dialog, and the question whether to replace the file,
    // from the event loop the dialog runs.
    void answerDialogs()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->selectFile(file);
            // Queued: the question whether to replace the file runs its own loop,
            // which must not sit inside this timer's call.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
        }
    }

    QString file;
    bool realDialogs = false;
};

double heapKb()
{
    return double(mallinfo2().uordblks) / 1024.0;
}

template <class Window>
void measure(const char* name, CyclePlatform& platform, const QString& folder, int cycles)
{
    Window window;
    window.show();
    QApplication::processEvents();
    platform.file = folder + QStringLiteral("/") + QLatin1String(name) + QStringLiteral(".cfg");
    auto* save = window.template findChild<QAction*>(QStringLiteral("Speichern1"));
    auto* load = window.template findChild<QAction*>(QStringLiteral("Laden1"));
    save->trigger(); // the file the cycles load
    const auto cycle = [&] {
        load->trigger();
        save->trigger();
        QApplication::processEvents();
    };
    // The first cycles fill caches that stay (fonts, dialog state); the growth is
    // measured after them.
    const int warmUp = std::min(100, cycles / 10);
    for (int i = 0; i < warmUp; ++i)
        cycle();
    malloc_trim(0);
    const double heapStart = heapKb();
    const long rssStart = statusKb("VmRSS:");
    for (int i = warmUp; i < cycles; ++i)
        cycle();
    malloc_trim(0);
    const double heapEnd = heapKb();
    const long rssEnd = statusKb("VmRSS:");
    const int measured = cycles - warmUp;
    std::printf("%-10s %d load+save cycles after %d: heap %.0f -> %.0f KB (%+.2f KB/cycle), "
                "RSS %.1f -> %.1f MB\n",
                name, measured, warmUp, heapStart, heapEnd, (heapEnd - heapStart) / measured,
                double(rssStart) / 1024.0, double(rssEnd) / 1024.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CyclePlatform platform;
    int cycles = 1000;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--dialogs")
            platform.realDialogs = true;
        else
            cycles = std::max(20, std::atoi(argv[i]));
    }
    setPlatform(&platform);
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&platform] { platform.answerDialogs(); });
    if (platform.realDialogs)
        answering.start(1);
    QTemporaryDir folder;
    std::printf("%s\n", platform.realDialogs ? "real file dialogs" : "dialogs answered at once");
    measure<TFRK5E>("RK5E", platform, folder.path(), cycles);
    measure<TFRK5EOC1>("RK5E_DE16", platform, folder.path(), cycles);
    measure<TFRK5M>("TLWX22", platform, folder.path(), cycles);
    setPlatform(nullptr);
    return 0;
}
