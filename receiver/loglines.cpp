/*
 * Keeps every log line as Latin-1 bytes packed end to end into large blocks, with one Ref per line
 * giving its block, offset and length. store() copies bytes into the last block or opens a new
 * one; append() and replace() then record the returned Ref. line() and writeTo() read the bytes
 * back through the Refs. Replaced text is not reclaimed, and clear() drops all Refs and blocks
 * together.
 */
#include "loglines.h"

#include <QIODevice>
#include <algorithm>

namespace {

constexpr quint32 blockSize = 1u << 20;
// Lines are written in pieces of about this size, not one call per line.
constexpr qsizetype writeChunk = 64 * 1024;

} // namespace

QString LogLines::line(qsizetype index) const
{
    const Ref& r = refs[std::size_t(index)];
    return QString::fromLatin1(blocks[r.block].data.get() + r.offset, qsizetype(r.length));
}

LogLines::Ref LogLines::store(const QByteArray& bytes)
{
    const auto length = quint32(bytes.size());
    // A new block opens whenever the last one's free tail is too small, leaving that tail unused.
    // A line longer than the standard block size gets a block of exactly its own length.
    if (blocks.empty() || blocks.back().capacity - blocks.back().used < length) {
        Block block;
        block.capacity = std::max(blockSize, length);
        block.data = std::make_unique<char[]>(block.capacity);
        blocks.push_back(std::move(block));
    }
    Block& block = blocks.back();
    std::copy(bytes.constBegin(), bytes.constEnd(), block.data.get() + block.used);
    const Ref ref{quint32(blocks.size() - 1), block.used, length};
    block.used += length;
    return ref;
}

void LogLines::append(const QString& text)
{
    refs.push_back(store(text.toLatin1()));
}

void LogLines::replace(qsizetype index, const QString& text)
{
    // The old text stays in its block until the log is cleared; edits are few.
    refs[std::size_t(index)] = store(text.toLatin1());
}

void LogLines::clear()
{
    refs.clear();
    blocks.clear();
}

bool LogLines::writeTo(QIODevice& device) const
{
    QByteArray chunk;
    chunk.reserve(writeChunk + 256);
    const auto flush = [&device, &chunk] {
        const bool ok = device.write(chunk) == chunk.size();
        chunk.clear();
        return ok;
    };
    for (const Ref& r : refs) {
        chunk.append(blocks[r.block].data.get() + r.offset, qsizetype(r.length));
        chunk.append("\r\n", 2);
        // Lines collect into a chunk and are written whenever it reaches 64 KiB. The first short
        // write stops the output and returns false.
        if (chunk.size() >= writeChunk && !flush())
            return false;
    }
    return chunk.isEmpty() || flush();
}

qsizetype LogLines::heldBytes() const
{
    qsizetype bytes = qsizetype(refs.size() * sizeof(Ref));
    for (const Block& b : blocks)
        bytes += b.capacity;
    return bytes;
}
