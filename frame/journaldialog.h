#pragma once

#include "journal/journalfile.h"

#include <QDialog>

class QPlainTextEdit;

// Datei > "Journal…": the journal's entries of one device kind in words, oldest
// first, the newest in view; a note for each line of the file that could not
// be read, and why the file could not be read at all. Read-only; it opens as
// large as its text, within the screen, and Escape or "Schließen" closes it.
class JournalDialog : public QDialog
{
    Q_OBJECT
public:
    // `deviceKind`: "receiver", "outputunit", "detector".
    JournalDialog(const JournalRead& read, const QString& deviceKind, QWidget* parent = nullptr);

    // The whole text shown, for tests.
    QString text() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* listing = nullptr;
};
