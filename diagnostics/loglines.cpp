/*
 * Holds a growing log of Latin-1 lines in large shared memory blocks and moves older lines to a
 * temporary file once memory use passes a limit. Lines are grouped in segments; an in-memory
 * segment holds Refs (block slot, offset, length), a spilled one only its offset and byte count in
 * the file, and `starts` keeps each segment's first line index for binary search. Editing a
 * spilled segment reads it back into memory, while plain reads go through a small round-robin
 * cache. A Snapshot shares the blocks and a duplicated file handle so the log can be written out
 * while it keeps changing.
 */
#include "diagnostics/loglines.h"

#include <QDir>
#include <QIODevice>
#include <QTemporaryFile>
#include <algorithm>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace {

// Blocks are this size unless a single line is longer, in which case its block is sized to that
// line.
constexpr quint32 blockSize = 1u << 20;
// Lines are written in pieces of about this size, not one call per line.
constexpr qsizetype writeChunk = 64 * 1024;
constexpr qint64 copyChunk = 1024 * 1024;
// Lines are stored without terminator; CR LF is added in the file and in written output, and
// spilled lines are found again by searching for it.
const QByteArray lineEnd = QByteArrayLiteral("\r\n");

} // namespace

LogLines::LogLines(qsizetype memoryLimit) : limit(memoryLimit) {}

LogLines::~LogLines() = default;

// --- blocks -------------------------------------------------------------------

LogLines::Ref LogLines::store(const QByteArray& bytes)
{
    // A line that does not fit in the current block gets a fresh buffer in a freed slot or a new
    // one, so no line ever straddles two blocks.
    const auto length = quint32(bytes.size());
    if (current < 0 ||
        blocks[std::size_t(current)].capacity - blocks[std::size_t(current)].used < length) {
        const qsizetype previous = current;
        if (freeBlocks.empty()) {
            current = qsizetype(blocks.size());
            blocks.emplace_back();
        } else {
            current = freeBlocks.back();
            freeBlocks.pop_back();
        }
        Block& block = blocks[std::size_t(current)];
        block.capacity = std::max(blockSize, length);
        // A shared_ptr, so a Snapshot keeps the bytes alive after the log frees or refills the
        // slot.
        block.data = std::shared_ptr<char[]>(new char[block.capacity]);
        block.used = 0;
        block.live = 0;
        blockBytes += block.capacity;
        // The block that was filled before may hold no line any more.
        if (previous >= 0)
            freeIfUnused(quint32(previous));
    }
    Block& block = blocks[std::size_t(current)];
    std::copy(bytes.constBegin(), bytes.constEnd(), block.data.get() + block.used);
    // Slots are reused rather than removed from `blocks`, so a Ref's slot index stays valid.
    const Ref ref{quint32(current), block.used, length};
    block.used += length;
    ++block.live;
    // Only clear() lowers this.
    longest = std::max<qsizetype>(longest, length);
    return ref;
}

void LogLines::release(const Ref& ref)
{
    // `live` counts the Refs into the block; its bytes are reused only once the whole block is
    // freed.
    --blocks[ref.block].live;
    freeIfUnused(ref.block);
}

// A block no line points into any more is given back, unless new lines still go
// into it.
void LogLines::freeIfUnused(quint32 slot)
{
    // A slot already freed has no data, which keeps its capacity from being subtracted twice.
    Block& block = blocks[slot];
    if (block.live > 0 || qsizetype(slot) == current || !block.data)
        return;
    blockBytes -= block.capacity;
    block = Block{};
    freeBlocks.push_back(slot);
}

// --- segments -----------------------------------------------------------------

qsizetype LogLines::segmentOf(qsizetype index, qsizetype& within) const
{
    // upper_bound finds the first segment starting after index; the one before holds the line.
    // With starts {0, 10, 25}, index 12 gives segment 1, within 2.
    const auto it = std::upper_bound(starts.begin(), starts.end(), index);
    const auto segment = qsizetype(it - starts.begin()) - 1;
    within = index - starts[std::size_t(segment)];
    return segment;
}

void LogLines::rebuildStarts()
{
    // Inserts and removals shift every later segment's first line, and cached read-backs are keyed
    // by segment index, so both are redone.
    starts.clear();
    qsizetype first = 0;
    for (const Segment& s : segments) {
        starts.push_back(first);
        first += s.lines;
    }
    forgetCache();
}

void LogLines::forgetCache() const
{
    for (CacheEntry& entry : cache)
        entry = CacheEntry{};
}

qsizetype LogLines::editableSegment(qsizetype index, qsizetype& within)
{
    const qsizetype segment = segmentOf(index, within);
    Segment& s = segments[std::size_t(segment)];
    // A spilled segment is loaded back before editing; -1 means the read failed and nothing was
    // changed.
    if (s.onDisk && !loadSegment(s))
        return -1;
    return segment;
}

bool LogLines::loadSegment(Segment& segment)
{
    QByteArray bytes;
    if (!readFile(segment.fileOffset, segment.fileBytes, bytes))
        return false;
    std::vector<Ref> refs;
    refs.reserve(std::size_t(segment.lines));
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf(lineEnd, at);
        if (end < 0)
            break;
        refs.push_back(store(bytes.mid(at, end - at)));
        at = end + lineEnd.size();
    }
    // A line count that differs from the segment's record discards the read: the stored lines are
    // released and the segment stays on disk.
    if (qsizetype(refs.size()) != segment.lines) {
        for (const Ref& r : refs)
            release(r);
        return false;
    }
    // Its place in the file is left unused; the file grows only by what is edited.
    segment.refs = std::move(refs);
    segment.onDisk = false;
    linesInMemory += segment.lines;
    forgetCache();
    return true;
}

bool LogLines::readFile(qint64 offset, qint64 length, QByteArray& into) const
{
    if (!file || !file->seek(offset))
        return false;
    // A short read returns false with `into` already resized.
    into.resize(length);
    return file->read(into.data(), length) == length;
}

const LogLines::CacheEntry* LogLines::readBack(qsizetype segment) const
{
    // A hit returns at once; a miss overwrites the next entry in round-robin order.
    for (const CacheEntry& entry : cache)
        if (entry.segment == segment)
            return &entry;
    const Segment& s = segments[std::size_t(segment)];
    CacheEntry& entry = cache[std::size_t(cacheNext)];
    cacheNext = (cacheNext + 1) % qsizetype(cache.size());
    // Cleared first, so a failed read leaves no segment number in the entry.
    entry = CacheEntry{};
    if (!readFile(s.fileOffset, s.fileBytes, entry.bytes))
        return nullptr;
    entry.starts.reserve(std::size_t(s.lines + 1));
    qsizetype at = 0;
    for (qsizetype i = 0; i < s.lines; ++i) {
        const qsizetype end = entry.bytes.indexOf(lineEnd, at);
        if (end < 0)
            return nullptr;
        entry.starts.push_back(quint32(at));
        at = end + lineEnd.size();
    }
    // The extra start one past the last CR LF lets line i end at starts[i+1] minus two.
    entry.starts.push_back(quint32(at));
    entry.segment = segment;
    return &entry;
}

// --- moving to disk -------------------------------------------------------------

// Pieces go to disk first: they are shown only when an edit is undone.
LogLines::Segment* LogLines::oldestInMemory()
{
    // Segments parked in `pieces` are checked before the main list.
    for (auto& [id, parked] : pieces)
        for (Segment& s : parked)
            if (!s.onDisk)
                return &s;
    if (segments.empty())
        return nullptr;
    // The last segment still takes new lines.
    auto oldest = std::find_if(segments.begin(), segments.end() - 1,
                               [](const Segment& s) { return !s.onDisk; });
    // When every earlier segment is already on disk there is nothing to spill and the caller
    // stops.
    return oldest == segments.end() - 1 ? nullptr : &*oldest;
}

void LogLines::keepWithinLimit()
{
    // Memory counts block capacity plus one Ref per in-memory line. After a failed spill, count
    // must reach spillRetryAt before trying again, so a full disk is not retried on every append.
    while (blockBytes + linesInMemory * qsizetype(sizeof(Ref)) > limit && count >= spillRetryAt) {
        Segment* oldest = oldestInMemory();
        if (!oldest)
            return;
        const qint64 pieceBytes = oldest->pieceBytes;
        if (!spill(*oldest)) {
            // The disk is full or gone: the lines stay in memory, and the next
            // attempt waits for another segment's worth of lines.
            spillRetryAt = count + segmentLines;
            diskTrouble = true;
            diskCause = QDir::toNativeSeparators(QDir::tempPath()) + QStringLiteral(": ") +
                        (file ? file->errorString() : diskCause);
            return;
        }
        diskTrouble = false;
        // The spilled segment's pieceBytes leaves parkedBytes and is zeroed, so it is never
        // subtracted twice.
        parkedBytes -= pieceBytes;
        oldest->pieceBytes = 0;
    }
}

bool LogLines::spill(Segment& segment)
{
    if (!file) {
        // Created on the first spill and reused for every later one; fileEnd is where the next
        // segment goes.
        file =
            std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/rk5e-log-XXXXXX"));
        if (!file->open()) {
            diskCause = file->errorString();
            file.reset();
            return false;
        }
#ifdef Q_OS_UNIX
        // Unlinked at once: the lines stay reachable through the open file, and
        // nothing is left behind however the program ends.
        if (QFile::remove(file->fileName()))
            file->setAutoRemove(false);
#endif
        fileEnd = 0;
    }
    QByteArray out;
    out.reserve(writeChunk);
    for (const Ref& r : segment.refs) {
        out.append(blocks[r.block].data.get() + r.offset, qsizetype(r.length));
        out.append(lineEnd);
    }
    // On a failed write the file is cut back to fileEnd and the segment stays in memory.
    if (!file->seek(fileEnd) || file->write(out) != out.size() || !file->flush()) {
        file->resize(fileEnd);
        return false;
    }
    segment.fileOffset = fileEnd;
    segment.fileBytes = out.size();
    fileEnd += out.size();
    // Refs are released only after the write succeeded; swapping with an empty vector frees its
    // capacity too.
    for (const Ref& r : segment.refs)
        release(r);
    std::vector<Ref>().swap(segment.refs);
    segment.onDisk = true;
    linesInMemory -= segment.lines;
    return true;
}

// --- lines --------------------------------------------------------------------

QString LogLines::line(qsizetype index) const
{
    qsizetype within = 0;
    const qsizetype segment = segmentOf(index, within);
    const Segment& s = segments[std::size_t(segment)];
    if (!s.onDisk) {
        const Ref& r = s.refs[std::size_t(within)];
        // Stored with toLatin1() and read back with fromLatin1().
        return QString::fromLatin1(blocks[r.block].data.get() + r.offset, qsizetype(r.length));
    }
    const CacheEntry* entry = readBack(segment);
    // A failed file read yields an empty line.
    if (!entry)
        return QString();
    const quint32 from = entry->starts[std::size_t(within)];
    const quint32 to = entry->starts[std::size_t(within) + 1] - quint32(lineEnd.size());
    return QString::fromLatin1(entry->bytes.constData() + from, qsizetype(to - from));
}

void LogLines::append(const QString& text)
{
    // A new segment begins when the last is full or already on disk, so new lines never go into a
    // spilled segment.
    if (segments.empty() || segments.back().onDisk || segments.back().lines >= segmentLines) {
        starts.push_back(count);
        segments.emplace_back();
        segments.back().refs.reserve(segmentLines);
    }
    Segment& s = segments.back();
    s.refs.push_back(store(text.toLatin1()));
    ++s.lines;
    ++count;
    ++linesInMemory;
    // Only appends check the memory limit; replace and insert in the middle do not.
    keepWithinLimit();
}

void LogLines::replace(qsizetype index, const QString& text)
{
    qsizetype within = 0;
    const qsizetype segment = editableSegment(index, within);
    if (segment < 0)
        return;
    Ref& ref = segments[std::size_t(segment)].refs[std::size_t(within)];
    const Ref old = ref;
    ref = store(text.toLatin1());
    // The old bytes stay in their block until every line there is gone.
    release(old);
}

void LogLines::insert(qsizetype index, const QString& text)
{
    // Inserting at or past the end appends, which also applies the memory limit.
    if (index >= count) {
        append(text);
        return;
    }
    qsizetype within = 0;
    const qsizetype segment = editableSegment(index, within);
    if (segment < 0)
        return;
    Segment& s = segments[std::size_t(segment)];
    s.refs.insert(s.refs.begin() + within, store(text.toLatin1()));
    ++s.lines;
    ++count;
    ++linesInMemory;
    // Inserts can make a segment exceed segmentLines; the start index is rebuilt because every
    // later segment shifts.
    rebuildStarts();
}

void LogLines::remove(qsizetype index, qsizetype n)
{
    // n is clamped to the lines from index on; a negative index or nothing to remove returns at
    // once.
    n = std::min(n, count - index);
    if (index < 0 || n <= 0)
        return;
    // Removing everything while no pieces are parked resets the whole log, temporary file
    // included.
    if (index == 0 && n == count && pieces.empty()) {
        clear();
        return;
    }
    while (n > 0) {
        qsizetype within = 0;
        qsizetype segment = segmentOf(index, within);
        // Each pass takes what remains of one segment: removing 5 lines from position 8 of a
        // 10-line segment takes 2 there and 3 from the next.
        const qsizetype take = std::min(n, segments[std::size_t(segment)].lines - within);
        if (within == 0 && take == segments[std::size_t(segment)].lines) {
            // A whole segment goes; one on disk need not be read for that.
            Segment& s = segments[std::size_t(segment)];
            for (const Ref& r : s.refs)
                release(r);
            if (!s.onDisk)
                linesInMemory -= s.lines;
            count -= s.lines;
            segments.erase(segments.begin() + segment);
        } else {
            // A partial removal from a spilled segment loads it first; if that fails, the removal
            // stops part way.
            segment = editableSegment(index, within);
            if (segment < 0)
                return;
            Segment& s = segments[std::size_t(segment)];
            const auto first = s.refs.begin() + within;
            for (auto it = first; it != first + take; ++it)
                release(*it);
            s.refs.erase(first, first + take);
            s.lines -= take;
            count -= take;
            linesInMemory -= take;
        }
        n -= take;
        rebuildStarts();
    }
}

void LogLines::clear()
{
    segments.clear();
    starts.clear();
    blocks.clear();
    freeBlocks.clear();
    current = -1;
    blockBytes = 0;
    linesInMemory = 0;
    count = 0;
    longest = 0;
    // Resetting closes the file; on Unix it was already unlinked, elsewhere QTemporaryFile removes
    // it.
    file.reset();
    fileEnd = 0;
    spillRetryAt = 0;
    pieces.clear();
    parkedBytes = 0;
    diskTrouble = false;
    diskCause.clear();
    forgetCache();
}

// --- file and figures -------------------------------------------------------------

bool LogLines::writeTo(QIODevice& device) const
{
    return snapshot().writeTo(device);
}

LogLines::Snapshot LogLines::snapshot() const
{
    // Refs and shared block pointers are copied, not the bytes; spilled parts keep only their file
    // offset and size.
    Snapshot shot;
    shot.count = count;
    shot.blocks.reserve(blocks.size());
    for (const Block& b : blocks)
        shot.blocks.push_back(b.data);
    shot.parts.reserve(segments.size());
    for (const Segment& s : segments)
        shot.parts.push_back(
            {s.onDisk ? std::vector<Ref>() : s.refs, s.onDisk, s.fileOffset, s.fileBytes});
    if (file) {
        shot.hadFile = true;
#ifdef Q_OS_UNIX
        // dup gives the snapshot its own descriptor, still open if the log closes its file;
        // elsewhere the file is reopened by name.
        shot.fd = ::dup(file->handle());
#else
        shot.fileName = file->fileName();
#endif
    }
    return shot;
}

LogLines::Snapshot::~Snapshot()
{
#ifdef Q_OS_UNIX
    if (fd >= 0)
        ::close(fd);
#endif
}

// The source's descriptor becomes -1, so only one destructor closes it.
LogLines::Snapshot::Snapshot(Snapshot&& other) noexcept
    : parts(std::move(other.parts)), blocks(std::move(other.blocks)), count(other.count),
      fd(std::exchange(other.fd, -1)), fileName(std::move(other.fileName)), hadFile(other.hadFile)
{}

LogLines::Snapshot& LogLines::Snapshot::operator=(Snapshot&& other) noexcept
{
    if (this != &other) {
#ifdef Q_OS_UNIX
        if (fd >= 0)
            ::close(fd);
#endif
        parts = std::move(other.parts);
        blocks = std::move(other.blocks);
        count = other.count;
        fd = std::exchange(other.fd, -1);
        fileName = std::move(other.fileName);
        hadFile = other.hadFile;
    }
    return *this;
}

// Reads without moving a file position the log itself uses.
bool LogLines::Snapshot::read(qint64 offset, qint64 length, QByteArray& into) const
{
    into.resize(length);
#ifdef Q_OS_UNIX
    qint64 done = 0;
    // pread reads at an absolute offset and is retried on EINTR; end of file or an error fails.
    // Without a descriptor, only a zero length succeeds.
    while (fd >= 0 && done < length) {
        const ssize_t got =
            ::pread(fd, into.data() + done, std::size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return done == length;
#else
    QFile file(fileName);
    return hadFile && file.open(QIODevice::ReadOnly) && file.seek(offset) &&
           file.read(into.data(), length) == length;
#endif
}

bool LogLines::Snapshot::writeTo(QIODevice& device) const
{
    QByteArray chunk;
    chunk.reserve(writeChunk + 256);
    // Each flush writes the buffer whole and empties it; one short write fails the whole
    // write-out.
    const auto flush = [&device, &chunk] {
        const bool ok = device.write(chunk) == chunk.size();
        chunk.clear();
        return ok;
    };
    for (const Part& s : parts) {
        if (s.onDisk) {
            // Already in the file's form: copied as it is.
            if (!chunk.isEmpty() && !flush())
                return false;
            // A 2.5 MiB part is copied as reads of 1, 1 and 0.5 MiB, each written at once.
            for (qint64 done = 0; done < s.fileBytes; done += copyChunk) {
                if (!read(s.fileOffset + done, std::min(copyChunk, s.fileBytes - done), chunk) ||
                    !flush())
                    return false;
            }
            continue;
        }
        for (const Ref& r : s.refs) {
            chunk.append(blocks[r.block].get() + r.offset, qsizetype(r.length));
            chunk.append(lineEnd);
            if (chunk.size() >= writeChunk && !flush())
                return false;
        }
    }
    return chunk.isEmpty() || flush();
}

qsizetype LogLines::heldBytes() const
{
    // Vector capacities rather than sizes are counted, plus the read-back cache.
    qsizetype bytes = blockBytes + qsizetype(blocks.capacity() * sizeof(Block)) +
                      qsizetype(segments.capacity() * sizeof(Segment)) +
                      qsizetype(starts.capacity() * sizeof(qsizetype));
    for (const Segment& s : segments)
        bytes += qsizetype(s.refs.capacity() * sizeof(Ref));
    for (const CacheEntry& entry : cache)
        bytes += entry.bytes.capacity() + qsizetype(entry.starts.capacity() * sizeof(quint32));
    return bytes;
}

// The first `lines` lines of a segment, each with one line feed.
qint64 LogLines::charactersIn(const Segment& segment, qsizetype lines) const
{
    // Each CR LF counts as one character, so a whole spilled segment is fileBytes minus its line
    // count.
    if (lines >= segment.lines && segment.onDisk)
        return segment.fileBytes - segment.lines; // CR LF counts as one
    qint64 chars = lines;
    if (!segment.onDisk) {
        for (qsizetype i = 0; i < lines; ++i)
            chars += segment.refs[std::size_t(i)].length;
        return chars;
    }
    const qsizetype index = &segment - segments.data();
    const CacheEntry* entry = readBack(index);
    // starts[lines] is the byte after those lines' CR LFs; lines "ab" and "c" give starts {0, 4,
    // 7}, so 2 lines count 7 - 2 = 5. A failed read counts only the line feeds.
    return entry ? qint64(entry->starts[std::size_t(lines)]) - lines : chars;
}

qint64 LogLines::charactersBefore(qsizetype index) const
{
    qint64 chars = 0;
    for (const Segment& s : segments) {
        if (index <= 0)
            break;
        chars += charactersIn(s, std::min(index, s.lines));
        index -= s.lines;
    }
    return chars;
}

qsizetype LogLines::lineAtCharacter(qint64 offset) const
{
    qsizetype line = 0;
    for (const Segment& s : segments) {
        // Whole segments are skipped by size; only the one holding the offset is scanned line by
        // line, each line counting its length plus one.
        const qint64 whole = charactersIn(s, s.lines);
        if (offset < whole) {
            for (qsizetype i = 0; i < s.lines; ++i, ++line) {
                const qint64 length = this->line(line).size() + 1;
                if (offset < length)
                    return line;
                offset -= length;
            }
            return line;
        }
        offset -= whole;
        line += s.lines;
    }
    // An offset past the end gives the last line, or 0 for an empty log.
    return std::max<qsizetype>(0, count - 1);
}

qsizetype LogLines::linesOnDisk() const
{
    qsizetype lines = 0;
    for (const Segment& s : segments)
        if (s.onDisk)
            lines += s.lines;
    return lines;
}

qint64 LogLines::bytesOnDisk() const
{
    // The file only grows, so bytes of segments later read back or removed stay counted here.
    return fileEnd;
}
