#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTimer>

// The diagnostic log written to a file as it grows, in the form "save
// Log-File" writes: each line Latin-1 and ended by CR LF. Lines are held only
// until the next flush, at least once a second, so a killed run loses at most
// the last second and a run of any length holds nothing more. Only a regular
// file or a new name is written to, as every save.
class LogWriter : public QObject
{
    Q_OBJECT
public:
    static constexpr int flushMs = 500;

    explicit LogWriter(QObject* parent = nullptr);
    ~LogWriter() override;

    // Creates or empties the file; false with the cause in `why`.
    bool open(const QString& path, QString& why);
    void append(const QString& line);
    // Writes what is held; false once a write has failed (the cause in error()).
    bool flush();
    // Closes the file. A file this writer created that a failed write left
    // empty is removed; a file that was there before stays.
    void close();
    QString error() const { return failure; }
    bool isOpen() const { return file.isOpen(); }

Q_SIGNALS:
    void failed(const QString& cause);

private:
    QFile file;
    QByteArray pending;
    QTimer timer;
    QString failure;
    bool created = false; // the file did not exist before open()
};
