#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

class QFile;
class QIODevice;

// The configuration file: 145 text lines, one image cell a line (lines 1..128),
// the port name (line 129), filler, the firmware and software version lines and
// a trailer. Only lines 1..129 are read back.
namespace ConfigFile {

inline constexpr int lineCount = 145;
// Lines a load needs: 128 cells and the port line.
inline constexpr int linesRead = 129;
// Lines read at most: up to the version lines, which tell the tool that wrote it.
inline constexpr int linesWithVersion = 142;
// Line 145, the same in every tool and never read back.
inline constexpr const char* trailerLine =
    "rk5tools - Konfigurationsdatei - rk5tools-Entwickler 2026";

// Bounds of read(): no configuration comes near them, so a file that reaches
// them is refused without being read further.
inline constexpr qint64 maxReadBytes = 48 * 1024;
inline constexpr qsizetype maxLineLength = 1024;
inline constexpr qint64 readChunkSize = 4096;

// The software version a tool writes into lines 141 and 142 ("1", "04").
struct ToolVersion
{
    int major = 0;
    int minor = 0;
    friend bool operator==(const ToolVersion&, const ToolVersion&) = default;
};

struct Content
{
    std::array<std::uint8_t, 128> cells{};
    QString portName; // "COM1".."COM4"
    // The writing tool's version; empty when lines 141 and 142 are missing or
    // are not a version as the tools write it.
    std::optional<ToolVersion> toolVersion;
};

// The 145 lines as the tool writes them (BuildFile). `firmwareText` is the
// firmware label's text ("0.00"); the version is the tool's software version.
QStringList buildLines(const std::array<std::uint8_t, 128>& image, const QString& portName,
                       const QString& firmwareText, int versionMajor, int versionMinor);
// The lines joined with CR LF after every line, in Latin-1.
QByteArray encode(const QStringList& lines);

// Decodes file bytes into lines: BOM detection (UTF-8, UTF-16 LE/BE, else
// Latin-1) and CR LF, CR or LF line ends.
QStringList decodeLines(const QByteArray& bytes);
// Parses lines into a complete configuration; empty when any of lines 1..128 is
// missing, empty or not a number. The port is "COM1" unless line 129 is exactly
// "COM2", "COM3" or "COM4". Lines 141 and 142 give the tool's version when they
// hold one as written (digits, and exactly two digits).
std::optional<Content> parseLines(const QStringList& lines);
// Reads only as much of the file as a load needs, so a huge or binary file
// chosen by mistake is refused quickly; empty when it is not a configuration.
std::optional<Content> read(QIODevice& file);

// Opens `path` for reading as a configuration file. Only a regular file is
// opened: a FIFO, a terminal or another device, a socket or a directory is
// refused without being opened, since opening or reading one can block the
// program or act on a device. On failure `error` tells why.
bool openForReading(QFile& file, const QString& path, QString& error);
#ifdef Q_OS_UNIX
// The same for a path given as the file system's bytes, which need not be a
// valid name in the locale's encoding.
bool openNativeForReading(QFile& file, const QByteArray& nativePath, QString& error);
#endif

} // namespace ConfigFile
