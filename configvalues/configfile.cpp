#include "configvalues/configfile.h"

#include "configvalues/codecs.h"
#include "configvalues/filecauses.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>
#include <limits>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace ConfigFile {

namespace {

const QString portDefault = QStringLiteral("COM1");

// Splits text into lines as it comes in, chunk by chunk: CR LF, a lone CR and a
// lone LF each end a line; text after the last line end is a line of its own.
class LineSplitter
{
public:
    // Takes a chunk; stops early once `wanted` lines are complete or the line
    // being collected grows past `lineLimit`. Returns false in that last case.
    bool feed(QStringView text, qsizetype wanted = std::numeric_limits<qsizetype>::max(),
              qsizetype lineLimit = std::numeric_limits<qsizetype>::max())
    {
        for (const QChar c : text) {
            if (lines.size() >= wanted)
                return true;
            const bool lfOfCrLf = afterCr && c == u'\n';
            afterCr = c == u'\r';
            if (lfOfCrLf)
                continue;
            if (c == u'\r' || c == u'\n') {
                lines.append(current);
                current.clear();
            } else {
                if (current.size() >= lineLimit)
                    return false;
                current.append(c);
            }
        }
        return true;
    }

    QStringList finish()
    {
        if (!current.isEmpty())
            lines.append(current);
        current.clear();
        return std::move(lines);
    }

    qsizetype completeLines() const { return lines.size(); }

private:
    QStringList lines;
    QString current;
    bool afterCr = false;
};

struct Encoding
{
    QStringConverter::Encoding encoding;
    qsizetype bomSize;
};

// The byte-order mark decides the encoding; without one the text is Latin-1.
Encoding detectEncoding(QByteArrayView head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return {QStringConverter::Utf8, 3};
    if (head.startsWith("\xFF\xFE"))
        return {QStringConverter::Utf16LE, 2};
    if (head.startsWith("\xFE\xFF"))
        return {QStringConverter::Utf16BE, 2};
    return {QStringConverter::Latin1, 0};
}

// The BOM bytes are skipped by hand; a second BOM would be text and stays.
QStringDecoder decoderFor(const Encoding& encoding)
{
    return QStringDecoder(encoding.encoding, QStringConverter::Flag::ConvertInitialBom);
}

std::optional<std::uint8_t> parseCell(const QString& line)
{
    const auto value =
        parseInteger(line, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    if (!value)
        return std::nullopt;
    return static_cast<std::uint8_t>(*value & 0xFF);
}

// A version line as the tools write it: decimal digits only, `digits` of them
// (any number up to three when 0).
std::optional<int> versionNumber(const QString& line, int digits)
{
    if (line.isEmpty() || line.size() > 3 || (digits > 0 && line.size() != digits))
        return std::nullopt;
    for (const QChar c : line) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return line.toInt();
}

std::optional<ToolVersion> versionFromLines(const QStringList& lines)
{
    if (lines.size() < linesWithVersion)
        return std::nullopt;
    const auto major = versionNumber(lines[linesWithVersion - 2], 0);
    const auto minor = versionNumber(lines[linesWithVersion - 1], 2);
    if (!major || !minor)
        return std::nullopt;
    return ToolVersion{*major, *minor};
}

QString portFromLine(const QString& line)
{
    for (const char* name : {"COM2", "COM3", "COM4"}) {
        if (line == QLatin1String(name))
            return line;
    }
    return portDefault;
}

} // namespace

QStringList buildLines(const std::array<std::uint8_t, 128>& image, const QString& portName,
                       const QString& firmwareText, int versionMajor, int versionMinor)
{
    QStringList lines;
    lines.reserve(lineCount);
    for (const std::uint8_t cell : image)
        lines.append(QString::number(cell));
    lines.append(portName);
    for (int i = 0; i < 10; ++i)
        lines.append(QStringLiteral("freier String"));
    lines.append(QStringLiteral("Firmware: ") + firmwareText);
    lines.append(QString::number(versionMajor));
    lines.append(QStringLiteral("%1").arg(versionMinor, 2, 10, QLatin1Char('0')));
    lines.append(QStringLiteral("--*--"));
    lines.append(QStringLiteral("comments: -reserved-"));
    lines.append(QLatin1String(trailerLine));
    return lines;
}

QByteArray encode(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toLatin1();
        bytes += "\r\n";
    }
    return bytes;
}

QStringList decodeLines(const QByteArray& bytes)
{
    const Encoding encoding = detectEncoding(bytes);
    QStringDecoder decoder = decoderFor(encoding);
    const QString text = decoder.decode(QByteArrayView(bytes).sliced(encoding.bomSize));
    LineSplitter splitter;
    splitter.feed(text);
    return splitter.finish();
}

std::optional<Content> parseLines(const QStringList& lines)
{
    if (lines.size() < 128)
        return std::nullopt;
    Content content;
    for (int i = 0; i < 128; ++i) {
        const auto cell = parseCell(lines[i]);
        if (!cell)
            return std::nullopt;
        content.cells[i] = *cell;
    }
    content.portName = lines.size() > 128 ? portFromLine(lines[128]) : portDefault;
    content.toolVersion = versionFromLines(lines);
    return content;
}

std::optional<Content> read(QIODevice& file)
{
    // One buffer serves every read and one every decoding: a device that hands
    // out a few bytes at a time costs no allocation per read.
    std::array<char, readChunkSize> buffer;
    qint64 total = 0;
    // Reads into the buffer from `at` on; one byte past the bound tells a file
    // that goes on from one that ends there. 0 at the end (or on an error).
    const auto readAt = [&](qint64 at) -> qint64 {
        const qint64 wanted = std::min<qint64>(readChunkSize - at, maxReadBytes + 1 - total);
        const qint64 n = file.read(buffer.data() + at, wanted);
        if (n <= 0)
            return 0;
        total += n;
        return n;
    };
    // The BOM must be complete before the encoding is chosen; a device may hand
    // out the bytes a few at a time.
    qint64 filled = 0;
    bool ended = false;
    while (filled < 3 && !ended) {
        const qint64 n = readAt(filled);
        ended = n == 0;
        filled += n;
    }
    const Encoding encoding = detectEncoding(QByteArrayView(buffer.data(), filled));
    QStringDecoder decoder = decoderFor(encoding);
    std::vector<QChar> text(std::size_t(decoder.requiredSpace(readChunkSize)));
    LineSplitter splitter;

    QByteArrayView chunk(buffer.data() + encoding.bomSize, filled - encoding.bomSize);
    // Set when reading stopped inside a line after the cells (too long, or the
    // size bound reached): that line and any after it count as absent.
    bool cutShort = false;
    for (;;) {
        // An empty chunk (the head was just the BOM) is not the end of the file.
        if (!chunk.isEmpty()) {
            const QChar* end = decoder.appendToBuffer(text.data(), chunk);
            if (!splitter.feed(QStringView(text.data(), end), linesWithVersion, maxLineLength)) {
                if (splitter.completeLines() < 128)
                    return std::nullopt;
                cutShort = true;
                break;
            }
            if (splitter.completeLines() >= linesWithVersion)
                break;
        }
        if (ended)
            break;
        if (total > maxReadBytes) {
            // What a load needs must lie within the bound; the version lines
            // after it only tell the file's tool.
            if (splitter.completeLines() < linesRead)
                return std::nullopt;
            cutShort = true;
            break;
        }
        const qint64 n = readAt(0);
        ended = n == 0;
        chunk = QByteArrayView(buffer.data(), n);
    }
    const qsizetype complete = splitter.completeLines();
    QStringList lines = splitter.finish();
    // A cut-off line is no value: an overlong port line's start must not pass
    // for a port name, nor a cut version line for a version.
    if (cutShort)
        lines.resize(complete);
    return parseLines(lines);
}

#ifdef Q_OS_UNIX
bool openNativeForReading(QFile& file, const QByteArray& nativePath, QString& error)
{
    // The type is checked before opening: opening a FIFO waits for a writer, and
    // opening a serial device may switch its control lines.
    struct stat status
    {
    };
    if (::stat(nativePath.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        error = FileCauses::ofNonRegularNative(nativePath);
        if (error.isEmpty())
            error = FileCauses::notRegular();
        return false;
    }
    // Opened without waiting and checked again on the open file, in case the
    // path was replaced in between.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = FileCauses::ofError(errno);
        return false;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        error = FileCauses::ofNonRegularNative(nativePath);
        if (error.isEmpty())
            error = FileCauses::notRegular();
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(QFile::decodeName(nativePath));
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = FileCauses::ofQFile(file);
        return false;
    }
    return true;
}
#endif

bool openForReading(QFile& file, const QString& path, QString& error)
{
#ifdef Q_OS_UNIX
    return openNativeForReading(file, QFile::encodeName(path), error);
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        error = FileCauses::ofNonRegular(path);
        if (error.isEmpty())
            error = FileCauses::notRegular();
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = FileCauses::ofQFile(file);
        return false;
    }
    return true;
#endif
}

} // namespace ConfigFile
