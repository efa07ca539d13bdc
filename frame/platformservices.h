#pragma once

#include <QDateTime>
#include <QMessageBox>
#include <QString>
#include <QUrl>

class QWidget;

// The settings of one standard file dialog as a window keeps them between uses.
struct FileDialogSettings
{
    QString title;
    QString filter; // "description|pattern|description|pattern"
    QString defaultSuffix;
    QString fileName;
    bool save = false;
};

// What the programs ask of the desktop: the alert sound, the clock, dialogs and
// the web browser. One instance serves the process; tests put in their own to
// count beeps, set the time and answer the dialogs.
class PlatformServices
{
public:
    virtual ~PlatformServices();

    virtual void beep();
    virtual QDateTime now() const;
    // Asks a question with Yes, No and Cancel; returns the button chosen.
    virtual QMessageBox::StandardButton confirm(QWidget* parent, const QString& title,
                                                const QString& question);
    // Asks whether to go on with something that may do harm, with Yes and No; No
    // is the default, and Escape answers it. Returns the button chosen.
    virtual QMessageBox::StandardButton confirmRisk(QWidget* parent, const QString& title,
                                                    const QString& question);
    // Shows the dialog; returns the chosen file, or an empty string when cancelled.
    virtual QString chooseFile(QWidget* parent, const FileDialogSettings& settings);
    // Asks for an existing folder; returns it, or an empty string when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& start);
    // Opens the address or file in the desktop's program for it; false when no
    // program could be started for it.
    virtual bool openUrl(const QUrl& url);
    // Reports an error without stopping the program; the window stays usable.
    virtual void showError(QWidget* parent, const QString& title, const QString& text);
    // Closes the error shown last, once what it reported is over.
    virtual void withdrawError();
};

// The window a dialog asked for by `wanted` opens over: the modal window when
// one is open that `wanted` is not part of, so the dialog is never hidden behind it.
QWidget* dialogParent(QWidget* wanted);

PlatformServices& platform();
// Replaces the process's services (nullptr restores the desktop's) and routes the
// system beep through them.
void setPlatform(PlatformServices* services);

// "a|b|c|d" as a Qt name filter list: "a;;c" (the descriptions name their patterns).
QStringList qtNameFilters(const QString& filter);
