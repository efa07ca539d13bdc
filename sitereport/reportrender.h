#pragma once

#include "sitereport/reportmodel.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

namespace SiteReport {

// The document as one self-contained HTML file (styles inline, no links).
QString toHtml(const Document& doc);

// The document as a PDF for A4: a header line with the site and the date on
// every page, page numbers, tables broken across pages with their heading
// repeated, the fonts embedded. Needs a QGuiApplication (for the fonts); may
// run in a thread other than the GUI's.
QByteArray toPdf(const Document& doc);

enum class Format { Pdf, Html };

// By the name's extension: .htm and .html are HTML, everything else PDF.
Format formatOf(const QString& path);

// Renders the document and saves it as every save is made: in full or not
// at all, onto a regular file or a new name only. False with `error` set
// when it could not be written.
bool writeDocument(const Document& doc, const QString& path, QString& error);

// What writing a folder's documentation came to.
struct FolderReport
{
    bool written = false;
    QString error;           // why not, when not written
    QStringList notLoadable; // the files (or the folder) listed as not loadable
};

// Loads and checks the folder's files and writes their document to `path`
// (titled by the folder's name). Needs a QGuiApplication; runs in any thread.
FolderReport writeFolderReport(const QString& folder, const QString& path, const QDate& date,
                               const QString& version);

} // namespace SiteReport
