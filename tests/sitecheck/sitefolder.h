#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A copy of the fixture installation with edits applied, each one of:
//   "melder02.m01:16=6"   cell 16 of that file set to 6
//   "-melder03.m01"       the file removed
//   "+melder02.m01>melder04.m01"  a copy of a file under a new name
//   "!kaputt.m01"         a file of that name that is no configuration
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
            QVERIFY(QFile::copy(path(names.at(0)), path(names.at(1))));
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
