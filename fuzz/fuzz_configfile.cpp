// The configuration file reader on arbitrary bytes.
//
// Input: one byte whose low three bits give a count n, then n bytes that give the
// sizes of the reads of a sequential device (1 + byte % 16, used in turn; one
// byte a read when n is 0), then the file.
//
// The file is read whole from a buffer and in those small reads; both must give
// the same verdict, cells and port. An accepted file must agree with the unbounded
// decoder and parser, name one of the four ports, and come back unchanged after
// writing it and reading it again. Within the reader's bounds (total size, line
// length) the reader must also refuse exactly what the parser refuses.

#include "configvalues/configfile.h"
#include "fuzz/fuzzcheck.h"

#include <QBuffer>
#include <QIODevice>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Hands out the bytes a few at a time, the counts taken in turn from a list.
class ChunkedDevice : public QIODevice
{
public:
    ChunkedDevice(const QByteArray& bytes, std::vector<int> sizes)
        : bytes(bytes), sizes(std::move(sizes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 size = sizes[next++ % sizes.size()];
        const qint64 n = std::min<qint64>({maxSize, size, bytes.size() - pos});
        std::memcpy(data, bytes.constData() + pos, size_t(n));
        pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes;
    std::vector<int> sizes;
    qsizetype pos = 0;
    std::size_t next = 0;
};

std::optional<ConfigFile::Content> readWhole(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // Unbuffered: the reader's reads go straight to the bytes, without QIODevice
    // copying them through a buffer of its own on every run.
    buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return ConfigFile::read(buffer);
}

bool sameContent(const std::optional<ConfigFile::Content>& a,
                 const std::optional<ConfigFile::Content>& b)
{
    if (bool(a) != bool(b))
        return false;
    return !a || (a->cells == b->cells && a->portName == b->portName);
}

bool isKnownPort(const QString& port)
{
    for (const char* name : {"COM1", "COM2", "COM3", "COM4"}) {
        if (port == QLatin1String(name))
            return true;
    }
    return false;
}

// True when no bound of the reader applies: the whole file is within its size
// limit and none of the cell lines is longer than it accepts.
bool withinReaderBounds(const QByteArray& bytes, const QStringList& lines)
{
    if (bytes.size() > ConfigFile::maxReadBytes)
        return false;
    const qsizetype cellLines = std::min<qsizetype>(lines.size(), 128);
    for (qsizetype i = 0; i < cellLines; ++i) {
        if (lines[i].size() > ConfigFile::maxLineLength)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t sizeCount = data[0] & 0x07;
    if (size < 1 + sizeCount)
        return 0;
    std::vector<int> sizes;
    for (std::size_t i = 0; i < sizeCount; ++i)
        sizes.push_back(1 + data[1 + i] % 16);
    if (sizes.empty())
        sizes.push_back(1);
    const QByteArray file(reinterpret_cast<const char*>(data) + 1 + sizeCount,
                          qsizetype(size - 1 - sizeCount));

    const auto whole = readWhole(file);
    ChunkedDevice device(file, sizes);
    const auto chunked = ConfigFile::read(device);
    FUZZ_CHECK(sameContent(whole, chunked));

    const QStringList lines = ConfigFile::decodeLines(file);
    const auto parsed = ConfigFile::parseLines(lines);
    if (whole)
        FUZZ_CHECK(sameContent(whole, parsed));
    else if (withinReaderBounds(file, lines))
        FUZZ_CHECK(!parsed);
    if (!whole)
        return 0;

    FUZZ_CHECK(isKnownPort(whole->portName));
    const QByteArray written = ConfigFile::encode(
        ConfigFile::buildLines(whole->cells, whole->portName, QStringLiteral("1.02"), 1, 4));
    FUZZ_CHECK(sameContent(readWhole(written), whole));
    return 0;
}
