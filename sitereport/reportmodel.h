#pragma once

#include "sitecheck/sitefiles.h"
#include "sitecheck/sitefindings.h"

#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The site documentation as a plain document: headings, lines of text and
// tables, in the order they are printed. The HTML and the PDF are both
// rendered from it, so they always say the same.
namespace SiteReport {

struct Cell
{
    QString text;        // a line break starts a new line in the cell
    bool marked = false; // something to look at: shown highlighted
};

struct Table
{
    QStringList header; // repeated on every page the table spans
    QList<int> widths;  // each column's share of the width in percent; empty: by content
    std::vector<std::vector<Cell>> rows;
    double points = 0; // the cells' font size; 0: the document's
};

struct Block
{
    enum class Kind { Heading, Subheading, Text, Table, Picture };
    Kind kind = Kind::Text;
    QString text; // heading or line of text; a picture's description
    bool marked = false;
    SiteReport::Table table;
    QImage picture; // shown as wide as the page
};

struct Document
{
    QString title;
    QString date; // "17.12.2026"
    std::vector<Block> blocks;

    void heading(const QString& text)
    {
        blocks.push_back({Block::Kind::Heading, text, false, {}, {}});
    }
    void subheading(const QString& text)
    {
        blocks.push_back({Block::Kind::Subheading, text, false, {}, {}});
    }
    void line(const QString& text, bool marked = false)
    {
        blocks.push_back({Block::Kind::Text, text, marked, {}, {}});
    }
    void table(Table t) { blocks.push_back({Block::Kind::Table, {}, false, std::move(t), {}}); }
    void picture(const QImage& image, const QString& description)
    {
        blocks.push_back({Block::Kind::Picture, description, false, {}, image});
    }
};

struct Heading
{
    QString title;   // the site's name
    QDate date;      // the day the document is made
    QString version; // rk5tools' version
};

// The document of a loaded site: the title block with every file (device kind,
// stored checksum) and every file that did not load, the findings of the site
// check in their own words, the overview tables of receivers, detectors and
// output units, the cross-reference of detector inputs and outputs, and every
// file's settings as its form shows them. `afterOverview`, when given, adds
// sections (a reception survey's statistics) after the cross-reference and
// before the settings.
Document buildDocument(const SiteCheck::Site& site, const std::vector<SiteCheck::Finding>& findings,
                       const Heading& heading,
                       const std::function<void(Document&)>& afterOverview = {});

// The title a site gets without one: the name of the folder of the first path
// (of its folder when it is a file).
QString defaultTitle(const QStringList& paths);

} // namespace SiteReport
