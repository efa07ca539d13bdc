// Edits of the log store as exchanges of whole segments, and the pieces they
// keep aside.

#include "diagnostics/loglines.h"

#include <algorithm>
#include <iterator>

// --- exchanges ------------------------------------------------------------------

qsizetype LogLines::boundaryAt(qsizetype index)
{
    // Past the end there is nothing to split, so the boundary is one past the last segment.
    if (index >= count)
        return qsizetype(segments.size());
    qsizetype within = 0;
    const qsizetype segment = segmentOf(index, within);
    if (within == 0)
        return segment;
    Segment tail;
    Segment& s = segments[std::size_t(segment)];
    tail.lines = s.lines - within;
    if (!s.onDisk) {
        tail.refs.assign(s.refs.begin() + within, s.refs.end());
        s.refs.resize(std::size_t(within));
    } else {
        // A segment on disk is split without rewriting the file: reading it back gives each line's
        // byte start, and the tail simply points further into the same file bytes.
        const CacheEntry* entry = readBack(segment);
        if (!entry)
            return -1;
        const qint64 cut = entry->starts[std::size_t(within)];
        tail.onDisk = true;
        tail.fileOffset = s.fileOffset + cut;
        tail.fileBytes = s.fileBytes - cut;
        s.fileBytes = cut;
    }
    s.lines = within;
    segments.insert(segments.begin() + segment + 1, std::move(tail));
    rebuildStarts();
    return segment + 1;
}

LogLines::Piece LogLines::takeOut(qsizetype first, qsizetype n, std::vector<Segment>& replacement)
{
    // Out-of-range arguments shrink to the lines that exist, so `n` past the end takes only up to
    // the last line.
    first = std::clamp<qsizetype>(first, 0, count);
    n = std::clamp<qsizetype>(n, 0, count - first);
    const qsizetype from = boundaryAt(first);
    // The first split does not change line numbers, so `first + n` still names the end of the run.
    const qsizetype to = from < 0 ? -1 : boundaryAt(first + n);
    if (to < 0)
        return 0;
    std::vector<Segment> taken(std::make_move_iterator(segments.begin() + from),
                               std::make_move_iterator(segments.begin() + to));
    segments.erase(segments.begin() + from, segments.begin() + to);
    count -= n;
    // Text still in memory is now held by a piece, so it is counted in `parkedBytes` until the
    // piece returns or is dropped.
    for (Segment& s : taken) {
        for (const Ref& r : s.refs)
            s.pieceBytes += r.length;
        parkedBytes += s.pieceBytes;
    }
    // Segments coming back from a piece stop counting as parked.
    for (Segment& s : replacement) {
        count += s.lines;
        parkedBytes -= s.pieceBytes;
        s.pieceBytes = 0;
    }
    segments.insert(segments.begin() + from, std::make_move_iterator(replacement.begin()),
                    std::make_move_iterator(replacement.end()));
    rebuildStarts();
    const Piece id = nextPiece++;
    pieces.emplace(id, std::move(taken));
    return id;
}

LogLines::Piece LogLines::exchange(qsizetype first, qsizetype n, const QStringList& lines)
{
    std::vector<Segment> replacement;
    for (const QString& text : lines) {
        // Fresh lines are grouped into segments of at most `segmentLines`, like the log's own.
        if (replacement.empty() || replacement.back().lines >= segmentLines)
            replacement.emplace_back();
        replacement.back().refs.push_back(store(text.toLatin1()));
        ++replacement.back().lines;
        ++linesInMemory;
    }
    const Piece taken = takeOut(first, n, replacement);
    // On failure the new lines give up their block space and their count again, so nothing stays
    // behind.
    if (taken == 0) {
        for (const Segment& s : replacement)
            for (const Ref& r : s.refs)
                release(r);
        linesInMemory -= lines.size();
        return 0;
    }
    keepWithinLimit();
    return taken;
}

LogLines::Piece LogLines::exchange(qsizetype first, qsizetype n, Piece piece)
{
    const auto it = pieces.find(piece);
    if (it == pieces.end())
        return 0;
    std::vector<Segment> replacement = std::move(it->second);
    pieces.erase(it);
    const Piece taken = takeOut(first, n, replacement);
    // The piece goes back under its old number, so the caller's handle still works.
    if (taken == 0)
        pieces.emplace(piece, std::move(replacement));
    return taken;
}

void LogLines::dropPiece(Piece piece)
{
    const auto it = pieces.find(piece);
    if (it == pieces.end())
        return;
    for (const Segment& s : it->second) {
        for (const Ref& r : s.refs)
            release(r);
        // Only segments held in memory were counted in `linesInMemory`.
        if (!s.onDisk)
            linesInMemory -= s.lines;
        parkedBytes -= s.pieceBytes;
    }
    pieces.erase(it);
}

qsizetype LogLines::pieceLines(Piece piece) const
{
    const auto it = pieces.find(piece);
    if (it == pieces.end())
        return 0;
    qsizetype lines = 0;
    for (const Segment& s : it->second)
        lines += s.lines;
    return lines;
}
