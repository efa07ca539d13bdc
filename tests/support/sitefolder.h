#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A copy of the fixture installation with edits applied, each one of:
//   "melder02.m01:16=6"   cell 16 of that file set to 6
//   "-melder03.m01"       the file removed
//   "+melder02.m01>melder04.m01"  a copy of a file under a new name
//   "!kaputt.m01"         a file of that name that is no configuration
//   "|fifo.m01"           a FIFO
//   "@weg.m01>ziel"       a symbolic link to `ziel`
//   "/alt.oc1"            a folder
// A name may hold bytes that are no valid text as "\xNN" (as findings show them).
struct SiteFolder
{
    explicit SiteFolder(const QStringList& edits = {})
    {
        QVERIFY(dir.isValid());
        const QDir fixture(QStringLiteral(SITE_FIXTURE));
        for (const QString& name : fixture.entryList(QDir::Files))
            QVERIFY(QFile::copy(fixture.filePath(name), path(name)));
        for (const QString& edit : edits)
            apply(edit);
    }

    // QTemporaryDir removes by names decoded to text, which miss the others.
    ~SiteFolder()
    {
        const QByteArray folder = QFile::encodeName(path());
        if (DIR* listing = ::opendir(folder.constData())) {
            while (const dirent* entry = ::readdir(listing)) {
                const QByteArray name(entry->d_name);
                if (QFile::encodeName(QFile::decodeName(name)) != name)
                    ::unlink((folder + '/' + name).constData());
            }
            ::closedir(listing);
        }
    }

    QString path(const QString& name = {}) const
    {
        return name.isEmpty() ? dir.path() : dir.filePath(name);
    }

    void apply(const QString& edit) const
    {
        const QString rest = edit.mid(1);
        if (edit.startsWith(QLatin1Char('-'))) {
            QVERIFY(QFile::remove(path(rest)));
        } else if (edit.startsWith(QLatin1Char('+'))) {
            const QStringList names = rest.split(QLatin1Char('>'));
            QFile source(path(names.at(0)));
            QVERIFY(source.open(QIODevice::ReadOnly));
            const QByteArray bytes = source.readAll();
            QFile copy;
            const int fd =
                ::open(nativePath(names.at(1)).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0 && copy.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(copy.write(bytes), bytes.size());
        } else if (edit.startsWith(QLatin1Char('|'))) {
            QCOMPARE(::mkfifo(nativePath(rest).constData(), 0644), 0);
        } else if (edit.startsWith(QLatin1Char('@'))) {
            const QStringList names = rest.split(QLatin1Char('>'));
            QCOMPARE(
                ::symlink(nativePath(names.at(1)).constData(), nativePath(names.at(0)).constData()),
                0);
        } else if (edit.startsWith(QLatin1Char('/'))) {
            QCOMPARE(::mkdir(nativePath(rest).constData(), 0755), 0);
        } else if (edit.startsWith(QLatin1Char('!'))) {
            QFile file(path(rest));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keine Konfiguration\r\n");
        } else {
            const QStringList parts = edit.split(QRegularExpression(QStringLiteral("[:=]")));
            QCOMPARE(parts.size(), 3);
            setCell(parts.at(0), parts.at(1).toInt(), parts.at(2));
        }
    }

    // The bytes of the entry `name` in the folder, "\xNN" taken as one byte.
    QByteArray nativePath(const QString& name) const
    {
        QByteArray bytes = QFile::encodeName(path()) + '/';
        const QByteArray text = name.toUtf8();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.mid(i, 2) == "\\x" && i + 4 <= text.size()) {
                bytes += char(text.mid(i + 2, 2).toInt(nullptr, 16));
                i += 3;
            } else {
                bytes += text.at(i);
            }
        }
        return bytes;
    }

    // Rewrites the file's line for the cell, as the configuration file holds it.
    void setCell(const QString& name, int cell, const QString& value) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        QVERIFY(cell < lines.size());
        lines[cell] = value.toLatin1() + '\r';
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join('\n'));
    }

    QTemporaryDir dir;
};
