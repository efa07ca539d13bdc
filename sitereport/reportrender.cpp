/*
 * Renders a Document as a self-contained HTML page or as an A4 PDF, and writes either one to disk.
 * Both outputs build the same HTML through bodyHtml and page. They differ only in how pictures are
 * tagged: the HTML file inlines each picture as a base64 PNG, while the PDF names resources that
 * toPdf registers on its QTextDocument. toPdf lays that HTML out in page-high slices and paints
 * each slice between a header line and a page-number footer. writeDocument picks the format by the
 * file's extension, and writeFolderReport runs loading, checking, building and writing in turn for
 * one folder.
 */
#include "sitereport/reportrender.h"

#include "configvalues/safesavefile.h"
#include "sitecheck/siterules.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>
#include <functional>

namespace SiteReport {

namespace {

// Shared by both outputs: the mark class highlights table cells, and the fehler class shows marked
// text lines in red and bold.
const char* const styleSheet = R"(
body { font-family: 'DejaVu Sans', Arial, sans-serif; font-size: 9pt; color: #000000; }
h1 { font-size: 16pt; margin-top: 0; margin-bottom: 6px; }
h2 { font-size: 13pt; margin-top: 16px; margin-bottom: 6px; }
h3 { font-size: 10.5pt; margin-top: 12px; margin-bottom: 4px; }
p { margin-top: 2px; margin-bottom: 2px; }
table { border-collapse: collapse; margin-top: 2px; margin-bottom: 6px; }
th { background-color: #e4e4e4; text-align: left; font-weight: bold; }
td, th { border: 1px solid #808080; padding: 2px 4px; vertical-align: top; font-size: 8pt; }
.mark { background-color: #ffe08a; font-weight: bold; }
.fehler { color: #b00000; font-weight: bold; }
)";

// Escapes first and only then turns each newline into <br>, so a cell holding "a\nb" shows two
// lines; in the other order the <br> itself would be escaped.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

void appendTable(QString& html, const Table& table)
{
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                           "width=\"100%\">\n<thead><tr>");
    // The same size goes on every th and td; with points at 0 the cells keep the stylesheet's 8pt,
    // and with points at 6.5 each cell gets style="font-size:6.5pt".
    const QString size = table.points > 0
                             ? QStringLiteral(" style=\"font-size:%1pt\"").arg(table.points)
                             : QString();
    // Only the first widths.size() header cells get a width attribute; the rest, and all of them
    // when widths is empty, size by content.
    for (qsizetype i = 0; i < table.header.size(); ++i)
        html += (i < table.widths.size()
                     ? QStringLiteral("<th width=\"%1%\"%2>").arg(table.widths.at(i)).arg(size)
                     : QStringLiteral("<th%1>").arg(size)) +
                escaped(table.header.at(i)) + QStringLiteral("</th>");
    html += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const std::vector<Cell>& row : table.rows) {
        html += QStringLiteral("<tr>");
        // A marked cell carries its highlight twice: as the mark class and as a bgcolor attribute
        // of the same colour.
        for (const Cell& c : row)
            html += (c.marked ? QStringLiteral("<td class=\"mark\" bgcolor=\"#ffe08a\"%1>")
                              : QStringLiteral("<td%1>"))
                        .arg(size) +
                    escaped(c.text) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</tbody></table>\n");
}

// A picture's <img>: the HTML file embeds it, the PDF names a resource.
using PictureTag = std::function<QString(int index, const Block& block)>;

// The PNG is written to memory and inlined as a data URL, so the HTML file needs no picture files
// beside it; the description also serves as alt text.
QString embeddedPicture(int, const Block& block)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    block.picture.save(&buffer, "PNG");
    return QStringLiteral("<img src=\"data:image/png;base64,%1\" alt=\"%2\" "
                          "style=\"width:100%;height:auto\">")
        .arg(QString::fromLatin1(png.toBase64()), block.text.toHtmlEscaped());
}

// The body of the document; the PDF prints the title and date in its header line.
QString bodyHtml(const Document& doc, const PictureTag& pictureTag)
{
    // Counts Picture blocks in block order from 0; toPdf names its resources with the same count,
    // so the two must walk the blocks the same way.
    int pictures = 0;
    QString html;
    bool first = true;
    for (const Block& b : doc.blocks) {
        switch (b.kind) {
        case Block::Kind::Heading:
            // Only the document's first Heading becomes h1 and every later one becomes h2:
            // headings A, B and C give h1, h2 and h2.
            html += (first ? QStringLiteral("<h1>") : QStringLiteral("<h2>")) + escaped(b.text) +
                    (first ? QStringLiteral("</h1>\n") : QStringLiteral("</h2>\n"));
            first = false;
            break;
        case Block::Kind::Subheading:
            html += QStringLiteral("<h3>") + escaped(b.text) + QStringLiteral("</h3>\n");
            break;
        case Block::Kind::Text:
            html += (b.marked ? QStringLiteral("<p class=\"fehler\">") : QStringLiteral("<p>")) +
                    escaped(b.text) + QStringLiteral("</p>\n");
            break;
        case Block::Kind::Table:
            appendTable(html, b.table);
            break;
        case Block::Kind::Picture:
            html += QStringLiteral("<p>") + pictureTag(pictures++, b) + QStringLiteral("</p>\n");
            break;
        }
    }
    return html;
}

// The title and stylesheet are written into the page itself, so the page needs no other file; the
// title is escaped like any other text.
QString page(const Document& doc, const QString& body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>%1</title>\n<style>%2</style>\n</head>\n<body>\n%3</body>\n"
                          "</html>\n")
        .arg(escaped(QStringLiteral("Anlagendokumentation: ") + doc.title),
             QString::fromUtf8(styleSheet), body);
}

} // namespace

QString toHtml(const Document& doc)
{
    return page(doc, bodyHtml(doc, embeddedPicture));
}

QByteArray toPdf(const Document& doc)
{
    // The inner scope ends the painter and the writer, which completes the PDF in the buffer,
    // before the bytes are taken at the return.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Anlagendokumentation: ") + doc.title);
        writer.setCreator(QStringLiteral("rk5tools"));
        // From here on, writer.width() and height() count in 600 dpi device pixels; layout, header
        // and footer all use these pixels.
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(18, 12, 15, 12), QPageLayout::Millimeter));

        QTextDocument text;
        // Laying out against the writer gives the layout the PDF device's font metrics, so the
        // page count matches what is painted.
        text.documentLayout()->setPaintDevice(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(9);
        text.setDefaultFont(font);
        text.setDocumentMargin(0);
        // Pictures as wide as the page; the layout counts widths in 96 dpi pixels.
        const double pictureWidth = writer.width() * 96.0 / writer.logicalDpiX();
        const auto name = [](int index) { return QStringLiteral("bild-%1.png").arg(index); };
        // With logicalDpiX at the set 600, the 177 mm between the margins are about 4181 device
        // pixels, which comes to about 669 layout pixels.
        const auto pictureTag = [&name, pictureWidth](int index, const Block&) {
            return QStringLiteral("<img src=\"%1\" width=\"%2\">")
                .arg(name(index))
                .arg(int(pictureWidth));
        };
        text.setHtml(page(doc, bodyHtml(doc, pictureTag)));
        // Registers each picture under the name pictureTag gave it; both count from 0, so the
        // third picture is bild-2.png in both places.
        int index = 0;
        for (const Block& b : doc.blocks)
            if (b.kind == Block::Kind::Picture)
                text.addResource(QTextDocument::ImageResource, QUrl(name(index++)), b.picture);

        QFont small = font;
        small.setPointSizeF(8);
        const QFontMetricsF metrics(small, &writer);
        const double width = writer.width();
        const double height = writer.height();
        // The header and the footer each take 2.2 line heights of the 8pt font, and the body gets
        // the rest of the page height.
        const double band = metrics.height() * 2.2; // header and footer, each with a gap
        const double bodyHeight = height - 2 * band;
        // A page size of the body's area makes the layout break pages at that height, so pageCount
        // gives the number of slices to paint.
        text.setPageSize(QSizeF(width, bodyHeight));
        const int pages = text.pageCount();

        QPainter painter(&writer);
        // Pictures of lines and text: no JPEG blur.
        painter.setRenderHint(QPainter::LosslessImageRendering);
        const QString site = QStringLiteral("Anlagendokumentation: ") + doc.title;
        for (int p = 0; p < pages; ++p) {
            if (p > 0)
                writer.newPage();
            painter.save();
            // Moves the layout up by p body heights and down by the header band: for p = 1, layout
            // y = bodyHeight lands at y = band. The clip keeps the neighbouring slices out of the
            // header and the footer.
            painter.translate(0, band - p * bodyHeight);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, p * bodyHeight, width, bodyHeight);
            painter.setClipRect(context.clip);
            text.documentLayout()->draw(&painter, context);
            painter.restore();

            painter.setFont(small);
            painter.setPen(Qt::black);
            const QRectF head(0, 0, width, metrics.height());
            // The site name gets at most three quarters of the width and is elided at its right,
            // so it cannot run into the right-aligned date.
            painter.drawText(head, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(site, Qt::ElideRight, width * 0.75));
            painter.drawText(head, Qt::AlignRight | Qt::AlignVCenter, doc.date);
            // A pen width of 0 draws a hairline rule under the header, at 1.3 line heights.
            painter.setPen(QPen(Qt::gray, 0));
            painter.drawLine(QPointF(0, metrics.height() * 1.3),
                             QPointF(width, metrics.height() * 1.3));
            painter.setPen(Qt::black);
            // The footer is anchored to the page's bottom, inside the band the body leaves free.
            painter.drawText(QRectF(0, height - metrics.height(), width, metrics.height()),
                             Qt::AlignHCenter | Qt::AlignVCenter,
                             QStringLiteral("Seite %1 von %2").arg(p + 1).arg(pages));
        }
    }
    return buffer.data();
}

Format formatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Decided by suffix alone and without regard to case: "report.HTM" is HTML, while "report" and
    // "report.txt" are PDF.
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm") ? Format::Html
                                                                             : Format::Pdf;
}

bool writeDocument(const Document& doc, const QString& path, QString& error)
{
    // Checked before rendering, so an unwritable path costs no PDF; an empty result means the path
    // may be saved to.
    error = SafeSaveFile::whyNotSavable(path);
    if (!error.isEmpty())
        return false;
    const QByteArray bytes = formatOf(path) == Format::Html ? toHtml(doc).toUtf8() : toPdf(doc);
    return saveWholeFile(path, bytes, error);
}

FolderReport writeFolderReport(const QString& folder, const QString& path, const QDate& date,
                               const QString& version)
{
    // The folder is documented even when some of its files failed to load, and the document is
    // titled by the folder's own name.
    const SiteCheck::Site site = SiteCheck::loadFolder(folder);
    const Document doc =
        buildDocument(site, SiteCheck::checkSite(site), {defaultTitle({folder}), date, version});
    FolderReport report;
    report.written = writeDocument(doc, path, report.error);
    // Failed loads are listed whether or not the document was written.
    for (const SiteCheck::LoadFailure& f : site.failures)
        report.notLoadable << f.label;
    return report;
}

} // namespace SiteReport
