#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <vector>

class QIODevice;
class QTemporaryFile;

// The diagnostic log: a list of text lines that grows at the end while a run
// goes on, and that the user may edit anywhere (change, insert and delete
// lines). Lines are held as Latin-1 bytes (the form the log file is written
// in) in large shared blocks, so a log of a million lines costs little more
// than its text, and appending never moves what is already held.
//
// The lines come in segments of a few thousand. Once the memory held passes a
// limit, the oldest segments are written to a temporary file (in the log
// file's own form) and only their place in the file is kept, so a run of any
// length holds bounded memory and loses nothing: their lines are read back
// when asked for, and a segment the user edits comes back into memory. The
// file is removed when the log is cleared or destroyed.
//
// An edit can exchange a run of lines for others and keep the lines it took out
// aside as a piece, which a later exchange puts back: that is how edits are
// undone. Taking lines out and putting them back moves whole segments, so it
// costs the same for a million lines as for one, and pieces move to disk like
// the log's own lines once memory passes the limit.
class LogLines
{
public:
    // Lines taken out of the log by an exchange; 0 is no piece (the exchange failed).
    using Piece = quint64;
    class Snapshot;

    // Text and bookkeeping held in memory before old lines move to disk.
    static constexpr qsizetype defaultMemoryLimit = 64 * 1024 * 1024;

    explicit LogLines(qsizetype memoryLimit = defaultMemoryLimit);
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // Old lines move to disk from the next line on, once memory passes `bytes`.
    void setMemoryLimit(qsizetype bytes) { limit = bytes; }

    qsizetype size() const { return count; }
    bool isEmpty() const { return count == 0; }
    QString line(qsizetype index) const;

    // Characters outside Latin-1 become '?', as they would in the file; a line
    // holds no line breaks.
    void append(const QString& text);
    void replace(qsizetype index, const QString& text);
    // Inserts before `index`; `index` == size() appends.
    void insert(qsizetype index, const QString& text);
    void remove(qsizetype index, qsizetype n = 1);
    void clear();

    // Replaces the `n` lines from `first` on by `lines` (or by the piece's lines,
    // which uses the piece up). The lines taken out become a new piece. Returns 0,
    // and leaves the log as it was, when a line on disk could not be read.
    Piece exchange(qsizetype first, qsizetype n, const QStringList& lines);
    Piece exchange(qsizetype first, qsizetype n, Piece piece);
    // Gives up a piece's lines.
    void dropPiece(Piece piece);
    qsizetype pieceLines(Piece piece) const;
    // Text bytes of all pieces held in memory (not moved to disk).
    qint64 pieceBytesInMemory() const { return parkedBytes; }

    // Writes every line ended by CR LF, Latin-1, no byte order mark. False when
    // the device did not take every byte or a line on disk could not be read.
    bool writeTo(QIODevice& device) const;
    // The lines as they are now, for writing them elsewhere while the log goes on.
    Snapshot snapshot() const;

    // True while old lines cannot move to disk (the disk is full or cannot be
    // written): they are held in memory past the limit, and nothing is lost.
    bool diskFailing() const { return diskTrouble; }
    // Why the last move to disk failed, and where the file is.
    QString diskError() const { return diskCause; }

    // Characters before line `index`, each line counted with one line feed after it.
    qint64 charactersBefore(qsizetype index) const;
    // The line that holds character `offset` (counted as above).
    qsizetype lineAtCharacter(qint64 offset) const;

    // The length of the longest line stored so far (an upper bound after edits).
    qsizetype longestLine() const { return longest; }

    // Bytes held in memory for text and bookkeeping, for measurements.
    qsizetype heldBytes() const;
    // Lines and bytes moved to disk.
    qsizetype linesOnDisk() const;
    qint64 bytesOnDisk() const;

private:
    // Lines per segment: the unit that moves to disk and back.
    static constexpr qsizetype segmentLines = 8192;

    struct Ref
    {
        quint32 block;
        quint32 offset;
        quint32 length;
    };
    struct Block
    {
        // Shared with snapshots: a block's bytes are never changed once written.
        std::shared_ptr<char[]> data;
        quint32 capacity = 0;
        quint32 used = 0;
        quint32 live = 0; // lines that point into this block
    };
    struct Segment
    {
        qsizetype lines = 0;
        std::vector<Ref> refs; // the lines while in memory
        bool onDisk = false;
        qint64 fileOffset = 0; // where the lines are in the file while on disk
        qint64 fileBytes = 0;
        qint64 pieceBytes = 0; // text bytes held in memory while part of a piece
    };
    // A segment read back from disk for showing its lines.
    struct CacheEntry
    {
        qsizetype segment = -1;
        QByteArray bytes;
        std::vector<quint32> starts; // start of each line in bytes, and one past the end
    };

    Ref store(const QByteArray& bytes);
    // Gives up a line's hold on its block.
    void release(const Ref& ref);
    void freeIfUnused(quint32 slot);
    // The segment that holds line `index`, and the line's place in it.
    qsizetype segmentOf(qsizetype index, qsizetype& within) const;
    void rebuildStarts();
    // Makes the segment of line `index` one in memory, so it can be changed.
    qsizetype editableSegment(qsizetype index, qsizetype& within);
    bool loadSegment(Segment& segment);
    const CacheEntry* readBack(qsizetype segment) const;
    bool readFile(qint64 offset, qint64 length, QByteArray& into) const;
    void keepWithinLimit();
    bool spill(Segment& segment);
    void forgetCache() const;
    // The segment that starts at line `index`, splitting one if need be;
    // segments.size() at the end, -1 when a segment on disk could not be read.
    qsizetype boundaryAt(qsizetype index);
    Piece takeOut(qsizetype first, qsizetype n, std::vector<Segment>& replacement);
    Segment* oldestInMemory();
    qint64 charactersIn(const Segment& segment, qsizetype lines) const;

    qsizetype limit;
    qsizetype count = 0;
    qsizetype longest = 0;
    std::vector<Block> blocks;
    std::vector<quint32> freeBlocks; // slots in `blocks` whose memory was given back
    qsizetype current = -1;          // the block that new lines go into
    qsizetype blockBytes = 0;
    qsizetype linesInMemory = 0;
    std::vector<Segment> segments;
    std::vector<qsizetype> starts; // first line of each segment
    std::unique_ptr<QTemporaryFile> file;
    qint64 fileEnd = 0;
    qsizetype spillRetryAt = 0; // after a failed write, the line count to try again at
    mutable std::array<CacheEntry, 2> cache;
    mutable qsizetype cacheNext = 0;
    std::map<Piece, std::vector<Segment>> pieces;
    Piece nextPiece = 1;
    qint64 parkedBytes = 0;
    bool diskTrouble = false;
    QString diskCause;
};

// The lines of a log at one moment, taken in a few milliseconds at any length:
// it shares the log's text blocks, whose written bytes never change, and reads
// the lines on disk through a handle of its own. So it may be written out on
// another thread while the log goes on, is edited or is cleared.
class LogLines::Snapshot
{
public:
    Snapshot() = default;
    ~Snapshot();
    Snapshot(Snapshot&& other) noexcept;
    Snapshot& operator=(Snapshot&& other) noexcept;
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    qsizetype size() const { return count; }
    // As LogLines::writeTo.
    bool writeTo(QIODevice& device) const;

private:
    friend class LogLines;
    struct Part
    {
        std::vector<Ref> refs;
        bool onDisk = false;
        qint64 fileOffset = 0;
        qint64 fileBytes = 0;
    };
    bool read(qint64 offset, qint64 length, QByteArray& into) const;

    std::vector<Part> parts;
    std::vector<std::shared_ptr<char[]>> blocks; // by block slot
    qsizetype count = 0;
    int fd = -1;      // the log's file, where the file can be opened twice by handle
    QString fileName; // elsewhere
    bool hadFile = false;
};
