/*
 * Tests for ConfigFile, which turns a 128-byte image and a port name into a fixed list of text
 * lines, encodes them as bytes, and reads them back from a device or a list of lines.
 * patternImage, linesFor and readBytes build the good file most cases start from; each case
 * changes one aspect and checks the loaded cells and port. The cases cover the line layout, cell
 * and port parsing, encodings and line ends, reads split at arbitrary points, inputs too big to
 * read whole, and special files that must not be opened.
 */
#include "configvalues/configfile.h"

#include <QBuffer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using Image = std::array<std::uint8_t, 128>;

namespace {

// Every cell different from its neighbours, with both extremes present.
Image patternImage()
{
    // 97 is odd, so neighbouring cells differ by 97 modulo 256; setting the ends to 0 and 255
    // makes both byte extremes pass through every round trip.
    Image image{};
    for (int i = 0; i < 128; ++i)
        image[i] = std::uint8_t(i * 97 + 200);
    image[0] = 0;
    image[127] = 255;
    return image;
}

QStringList linesFor(const Image& image, const QString& port)
{
    // Firmware text and minor number are fixed here, so the image and the port are the only things
    // the callers vary.
    return ConfigFile::buildLines(image, port, QStringLiteral("1.02"), 1, 4);
}

std::optional<ConfigFile::Content> readBytes(const QByteArray& bytes)
{
    // ConfigFile::read is given an already opened device, so the buffer is opened read-only first.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ConfigFile::read(buffer);
}

// Hands out the bytes a few at a time, the counts taken in turn from a pattern.
class ChunkedDevice : public QIODevice
{
public:
    ChunkedDevice(QByteArray bytes, QList<int> pattern)
        : bytes(std::move(bytes)), pattern(std::move(pattern))
    {
        open(QIODevice::ReadOnly);
    }
    // Reported as sequential, so a reader gets no random access and must take the bytes in the
    // amounts handed out.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Each call takes the next count from the pattern in a cycle, capped by the request and by
        // what is left. {3, 4096} therefore alternates a 3-byte read with a read of up to 4096
        // bytes, and the call returns 0 at the end.
        const qint64 n =
            std::min<qint64>({maxSize, pattern[next++ % pattern.size()], bytes.size() - pos});
        std::memcpy(data, bytes.constData() + pos, size_t(n));
        pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes;
    QList<int> pattern;
    qsizetype pos = 0;
    qsizetype next = 0;
};

} // namespace

class TestConfigFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshFileBytes_data();
    void freshFileBytes();
    void roundTrip_data();
    void roundTrip();
    void cellLine_data();
    void cellLine();
    void portLine_data();
    void portLine();
    void lineCount_data();
    void lineCount();
    void encodingsAndLineEnds_data();
    void encodingsAndLineEnds();
    void lineEndAcrossReadChunks();
    void hugeFileIsNotReadToTheEnd_data();
    void hugeFileIsNotReadToTheEnd();
    void anyChunkingReadsTheSame_data();
    void anyChunkingReadsTheSame();
    void specialFilesAreNotOpened();
};

void TestConfigFile::freshFileBytes_data()
{
    QTest::addColumn<int>("minor");
    QTest::addColumn<QByteArray>("minorLine");
    QTest::newRow("receiver 1.04") << 4 << QByteArray("04");
    QTest::newRow("output unit 1.03") << 3 << QByteArray("03");
    QTest::newRow("detector 1.05") << 5 << QByteArray("05");
}

void TestConfigFile::freshFileBytes()
{
    QFETCH(int, minor);
    QFETCH(QByteArray, minorLine);

    // An all-zero image writes each of the 128 cells as "0", every line ends in CR LF, and the
    // minor number is padded to two digits, so 4 becomes 04.
    QByteArray expected = QByteArray("0\r\n").repeated(128);
    expected += "COM1\r\n";
    expected += QByteArray("freier String\r\n").repeated(10);
    expected += "Firmware: 0.00\r\n1\r\n" + minorLine + "\r\n--*--\r\ncomments: -reserved-\r\n";
    expected += QByteArray(ConfigFile::trailerLine) + "\r\n";

    const QStringList lines =
        ConfigFile::buildLines(Image{}, QStringLiteral("COM1"), QStringLiteral("0.00"), 1, minor);
    QCOMPARE(lines.size(), ConfigFile::lineCount);
    QCOMPARE(ConfigFile::encode(lines), expected);
}

void TestConfigFile::roundTrip_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("loaded");
    for (const char* port : {"COM1", "COM2", "COM3", "COM4"})
        QTest::newRow(port) << QString::fromLatin1(port) << QString::fromLatin1(port);
    // A port outside COM1 to COM4 is still written as given, as the contains check shows, but
    // reads back as COM1.
    QTest::newRow("COM7 loads as COM1") << QStringLiteral("COM7") << QStringLiteral("COM1");
}

void TestConfigFile::roundTrip()
{
    QFETCH(QString, written);
    QFETCH(QString, loaded);

    const QByteArray bytes = ConfigFile::encode(linesFor(patternImage(), written));
    // The port must appear as a whole line, bounded by CR LF on both sides.
    QVERIFY(bytes.contains("\r\n" + written.toLatin1() + "\r\n"));
    const auto content = readBytes(bytes);
    QVERIFY(content);
    QVERIFY(content->cells == patternImage());
    QCOMPARE(content->portName, loaded);
}

void TestConfigFile::cellLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1: the file is refused

    // A cell is read as a signed 32-bit number and only its low byte is kept. 300 is 256 + 44 and
    // gives 44, -1 gives 255, 2147483647 (0x7FFFFFFF) gives 255, and 0X101 (257) gives 1. Text
    // that is not a whole 32-bit number refuses the entire file.
    QTest::newRow("plain") << "17" << 17;
    QTest::newRow("300 keeps its low 8 bits") << "300" << 44;
    QTest::newRow("-1 keeps its low 8 bits") << "-1" << 255;
    QTest::newRow("-256") << "-256" << 0;
    QTest::newRow("plus sign") << "+5" << 5;
    QTest::newRow("leading spaces") << "   42" << 42;
    QTest::newRow("largest 32-bit") << "2147483647" << 255;
    QTest::newRow("smallest 32-bit") << "-2147483648" << 0;
    QTest::newRow("dollar hex") << "$FF" << 255;
    QTest::newRow("x hex") << "x1f" << 31;
    QTest::newRow("X hex") << "X10" << 16;
    QTest::newRow("0x hex") << "0x7A" << 122;
    QTest::newRow("0X hex") << "0X101" << 1;
    QTest::newRow("trailing space") << "42 " << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("only spaces") << "   " << -1;
    QTest::newRow("not a number") << "abc" << -1;
    QTest::newRow("hex digits without prefix") << "FF" << -1;
    QTest::newRow("beyond 32 bits") << "2147483648" << -1;
    QTest::newRow("below 32 bits") << "-2147483649" << -1;
    QTest::newRow("leading tab") << "\t42" << -1;
}

// Line 60 (cell 59) of an otherwise good file.
void TestConfigFile::cellLine()
{
    QFETCH(QString, text);
    QFETCH(int, expected);

    QStringList lines = linesFor(patternImage(), QStringLiteral("COM2"));
    lines[59] = text;
    const auto content = ConfigFile::parseLines(lines);
    if (expected < 0) {
        QVERIFY(!content);
        return;
    }
    QVERIFY(content);
    // Only cell 59 may differ from the pattern; the port line is untouched, so COM2 must survive.
    Image image = patternImage();
    image[59] = std::uint8_t(expected);
    QVERIFY(content->cells == image);
    QCOMPARE(content->portName, QStringLiteral("COM2"));
}

void TestConfigFile::portLine_data()
{
    // The port line must be exactly COM1 to COM4, in upper case and without spaces. Anything else,
    // the empty line included, falls back to COM1 without refusing the file.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("port");
    QTest::newRow("COM3") << "COM3"
                          << "COM3";
    QTest::newRow("lower case") << "com3"
                                << "COM1";
    QTest::newRow("leading space") << " COM3"
                                   << "COM1";
    QTest::newRow("trailing space") << "COM3 "
                                    << "COM1";
    QTest::newRow("COM5") << "COM5"
                          << "COM1";
    QTest::newRow("empty") << ""
                           << "COM1";
}

void TestConfigFile::portLine()
{
    QFETCH(QString, text);
    QFETCH(QString, port);

    QStringList lines = linesFor(patternImage(), QStringLiteral("COM2"));
    // Index 128 is the line right after the 128 cell lines.
    lines[128] = text;
    const auto content = ConfigFile::parseLines(lines);
    QVERIFY(content);
    QCOMPARE(content->portName, port);
}

void TestConfigFile::lineCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("loads");
    // 127 lines leave a cell missing and are refused; the lines after the cells are optional.
    QTest::newRow("no lines") << 0 << false;
    QTest::newRow("127 lines") << 127 << false;
    QTest::newRow("128 lines") << 128 << true;
    QTest::newRow("129 lines") << 129 << true;
}

// The file is cut after `count` lines; without line 129 the port is COM1.
void TestConfigFile::lineCount()
{
    QFETCH(int, count);
    QFETCH(bool, loads);

    // mid(0, 0) keeps no lines, so the "no lines" row reads an empty byte array.
    const QStringList lines = linesFor(patternImage(), QStringLiteral("COM4")).mid(0, count);
    const auto content = readBytes(ConfigFile::encode(lines));
    QCOMPARE(bool(content), loads);
    if (content) {
        QVERIFY(content->cells == patternImage());
        QCOMPARE(content->portName, count > 128 ? QStringLiteral("COM4") : QStringLiteral("COM1"));
    }
}

void TestConfigFile::encodingsAndLineEnds_data()
{
    QTest::addColumn<int>("encoding"); // QStringConverter::Encoding
    QTest::addColumn<QByteArray>("bom");
    QTest::addColumn<QStringList>("lineEnds"); // used in turn

    // Latin-1 is given without a BOM, so bytes without one must decode as Latin-1; each of the
    // other encodings comes with its BOM.
    const struct
    {
        const char* name;
        QStringConverter::Encoding encoding;
        QByteArray bom;
    } encodings[] = {
        {"Latin-1", QStringConverter::Latin1, {}},
        {"UTF-8", QStringConverter::Utf8, "\xEF\xBB\xBF"},
        {"UTF-16 LE", QStringConverter::Utf16LE, "\xFF\xFE"},
        {"UTF-16 BE", QStringConverter::Utf16BE, "\xFE\xFF"},
    };
    const struct
    {
        const char* name;
        QStringList ends;
    } lineEnds[] = {
        {"CR LF", {"\r\n"}},
        {"CR", {"\r"}},
        {"LF", {"\n"}},
        {"mixed", {"\n", "\r", "\r\n"}},
    };
    // Four encodings times four line-end styles give sixteen rows, each named after both.
    for (const auto& encoding : encodings) {
        for (const auto& ends : lineEnds) {
            QTest::addRow("%s, %s", encoding.name, ends.name)
                << int(encoding.encoding) << encoding.bom << ends.ends;
        }
    }
}

void TestConfigFile::encodingsAndLineEnds()
{
    QFETCH(int, encoding);
    QFETCH(QByteArray, bom);
    QFETCH(QStringList, lineEnds);

    QStringList lines = linesFor(patternImage(), QStringLiteral("COM3"));
    lines[130] = QStringLiteral("Grüße"); // not ASCII, in a line nobody reads
    QString text;
    for (int i = 0; i < lines.size(); ++i)
        text += lines[i] + lineEnds[i % lineEnds.size()];
    QStringEncoder encoder{QStringConverter::Encoding(encoding)};
    const QByteArray bytes = bom + QByteArray(encoder.encode(text));

    // decodeLines must give back every line, including the non-ASCII one, for every encoding and
    // line-end style; read must then load from the same bytes.
    QCOMPARE(ConfigFile::decodeLines(bytes), lines);
    const auto content = readBytes(bytes);
    QVERIFY(content);
    QVERIFY(content->cells == patternImage());
    QCOMPARE(content->portName, QStringLiteral("COM3"));
}

// The file is read in chunks; wherever a chunk ends (also between CR and LF, or
// inside a UTF-16 character), the lines must come out the same.
void TestConfigFile::lineEndAcrossReadChunks()
{
    for (const bool utf16 : {false, true}) {
        for (int shift = 0; shift < 8; ++shift) {
            QStringList lines = linesFor(patternImage(), QStringLiteral("COM2"));
            // Leading spaces are allowed: they put the CR of line i just before,
            // on or after the end of the first chunk (4096 bytes, BOM included).
            const qsizetype chunkEnd = utf16 ? (4096 - 2) / 2 : 4096;
            qsizetype offset = 0;
            int i = 0;
            // Lines get 900 spaces each until no more than 1000 characters remain before the chunk
            // end; offset tracks where the next line starts, counting each line plus its CR LF.
            for (; chunkEnd - offset > 1000; ++i) {
                lines[i].prepend(QString(900, u' '));
                offset += lines[i].size() + 2;
            }
            // The pad makes line i end at character chunkEnd - 4 + shift, where its CR falls. In
            // Latin-1, shift 3 puts the CR on byte 4095, the last of the chunk, with its LF first
            // in the next chunk; shift 4 starts the next chunk with the CR.
            const qsizetype pad = chunkEnd - 4 + shift - offset - lines[i].size();
            // A negative pad would mean the lines before line i already reach past the target.
            QVERIFY(pad >= 0);
            lines[i].prepend(QString(pad, u' '));
            const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
            const QByteArray bytes =
                utf16 ? QByteArray("\xFF\xFE") +
                            QStringEncoder(QStringConverter::Utf16LE).encode(text)
                      : text.toLatin1();

            const auto content = readBytes(bytes);
            // The loops add no row names, so the message names the failing combination.
            QVERIFY2(content,
                     qPrintable(QStringLiteral("utf16 %1, shift %2").arg(utf16).arg(shift)));
            QVERIFY(content->cells == patternImage());
            QCOMPARE(content->portName, QStringLiteral("COM2"));
        }
    }
}

void TestConfigFile::hugeFileIsNotReadToTheEnd_data()
{
    constexpr qsizetype size = 50'000'000;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");

    // Each input is 50 million bytes, and none may be read past 64 KiB, whether it loads or is
    // refused.
    QTest::newRow("binary, no line ends") << QByteArray(size, '\xAB') << false;
    QTest::newRow("one endless line of spaces") << QByteArray(size, ' ') << false;
    QTest::newRow("endless short text lines")
        << QByteArray("no number\r\n").repeated(size / 11) << false;
    // A good start is all a load needs; the rest is never looked at.
    QTest::newRow("good lines, then junk")
        << ConfigFile::encode(linesFor(patternImage(), QStringLiteral("COM1"))) +
               QByteArray(size, '\0')
        << true;
    // All 128 cell lines are complete but the port line never ends; the file still loads, with the
    // default port COM1.
    QTest::newRow("endless port line")
        << ConfigFile::encode(linesFor(patternImage(), QStringLiteral("COM1")).mid(0, 128)) +
               "COM2" + QByteArray(size, ' ')
        << true;
}

void TestConfigFile::hugeFileIsNotReadToTheEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const auto content = ConfigFile::read(buffer);
    QCOMPARE(bool(content), loads);
    if (content) {
        QVERIFY(content->cells == patternImage());
        QCOMPARE(content->portName, QStringLiteral("COM1"));
    }
    // The buffer position shows how far read consumed the input, and it must stay below 64 KiB on
    // every row.
    QVERIFY2(buffer.pos() < 64 * 1024, qPrintable(QString::number(buffer.pos())));
}

void TestConfigFile::anyChunkingReadsTheSame_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray file = ConfigFile::encode(linesFor(patternImage(), QStringLiteral("COM2")));
    QTest::newRow("no BOM") << file;
    QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF") + file;
    // This row re-encodes the whole file, so every character takes two bytes and odd-sized reads
    // split characters.
    QTest::newRow("UTF-16 LE BOM")
        << QByteArray("\xFF\xFE") +
               QStringEncoder(QStringConverter::Utf16LE).encode(QString::fromLatin1(file));
    // 200 bytes hold fewer than 128 lines, so every chunking must refuse this row, as the whole
    // read does.
    QTest::newRow("not a configuration") << QByteArray("\xEF\xBB\xBF") + file.left(200);
}

// However a device splits the bytes into reads (a BOM in a read of its own
// included), the verdict and the image are those of one whole read.
void TestConfigFile::anyChunkingReadsTheSame()
{
    QFETCH(QByteArray, bytes);
    const auto whole = readBytes(bytes);
    // Patterns of one to four bytes split the BOM and CR LF pairs across reads; {3, 4096} mixes
    // tiny and large reads.
    const QList<QList<int>> patterns = {{1}, {2}, {3}, {4}, {3, 4096}, {1, 2, 3, 4}, {4, 1}};
    for (const QList<int>& pattern : patterns) {
        ChunkedDevice device(bytes, pattern);
        const auto chunked = ConfigFile::read(device);
        // When the whole read refuses, there is no content, so only the verdict is compared.
        QCOMPARE(bool(chunked), bool(whole));
        if (whole) {
            QVERIFY(chunked->cells == whole->cells);
            QCOMPARE(chunked->portName, whole->portName);
        }
    }
}

// A FIFO, a terminal, a character device, a socket and a directory are refused
// without being opened or read: each would block or touch a device. The open
// runs in a child process that is killed after a few seconds, so the test ends
// even where the refusal is missing.
void TestConfigFile::specialFilesAreNotOpened()
{
#ifdef Q_OS_UNIX
    // The FIFO and the socket are created in the temporary directory; the terminal is the
    // subordinate side of a new pseudo-terminal, named by ptsname.
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("x.e01"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString socketPath = dir.filePath(QStringLiteral("s.e01"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(socketPath).constData(),
                 sizeof address.sun_path - 1);
    // Binding the Unix socket creates the socket file at socketPath.
    QVERIFY(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QString terminal = QString::fromLocal8Bit(::ptsname(master));

    const QString good = dir.filePath(QStringLiteral("good.e01"));
    QFile out(good);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(ConfigFile::encode(linesFor(patternImage(), QStringLiteral("COM1"))));
    out.close();

    // The outcomes serve as the child's exit status, so the parent learns the verdict through
    // waitpid.
    enum Outcome { Refused = 10, Opened = 11 };
    const struct
    {
        QString path;
        Outcome expected;
    } cases[] = {
        {fifo, Refused},       {terminal, Refused},   {QStringLiteral("/dev/zero"), Refused},
        {socketPath, Refused}, {dir.path(), Refused}, {good, Opened},
    };
    for (const auto& c : cases) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child opens the file and, if that is allowed, reads it. _Exit ends the child at
        // once, without running exit handlers or destructors copied from the parent by fork.
        if (child == 0) {
            ::alarm(5); // a blocked open or read ends here, killed by the alarm
            QFile file;
            QString error;
            bool opened = ConfigFile::openForReading(file, c.path, error);
            if (opened)
                opened = bool(ConfigFile::read(file));
            std::_Exit(opened ? Opened : Refused);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // A child killed by the alarm signal did not exit normally, which marks that path as
        // blocked.
        QVERIFY2(WIFEXITED(status), qPrintable(c.path + QStringLiteral(" blocked")));
        QVERIFY2(WEXITSTATUS(status) == c.expected, qPrintable(c.path));
    }
    // Back in the parent, refusing the FIFO must also set this exact error text.
    QFile file;
    QString error;
    QVERIFY(!ConfigFile::openForReading(file, fifo, error));
    QCOMPARE(error, QStringLiteral("Eine FIFO (benannte Pipe), keine Datei"));
    ::close(master);
    ::close(sock);
#else
    // On systems without these file types the test is skipped.
    QSKIP("FIFOs and terminals as files exist on Unix only");
#endif
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
