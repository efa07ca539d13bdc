/*
 * Words the site check's findings for people and for JSON. It covers the kind names, a setting as
 * `file "name" = value`, a finding's line, the summary of file and finding counts, and the order
 * that puts Fehler before Hinweise.
 */
#include "sitecheck/sitefindings.h"

#include "sitecheck/sitefiles.h"

#include <QJsonArray>
#include <algorithm>

namespace SiteCheck {

namespace {

// Singular only for exactly one, so 0 gives the plural: "0 Hinweise". The words are read as UTF-8
// because of their umlauts.
QString counted(int n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? one : many));
}

} // namespace

QString kindText(Kind kind)
{
    // Every kind other than Fehler is worded "Hinweis".
    return kind == Kind::Fehler ? QStringLiteral("Fehler") : QStringLiteral("Hinweis");
}

QString settingText(const SettingRef& setting)
{
    // The value is trimmed here, so the right-aligned " 9" reads as 9; the key is not shown.
    return QStringLiteral("%1 \"%2\" = %3")
        .arg(setting.file, setting.name, setting.value.trimmed());
}

QString findingLine(const Finding& finding)
{
    return kindText(finding.kind) + QStringLiteral(": ") + finding.text;
}

void sortFindings(std::vector<Finding>& findings)
{
    // The comparator only puts Fehler ahead of Hinweise; the stable sort keeps each kind in the
    // order found.
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.kind == Kind::Fehler && b.kind != Kind::Fehler;
    });
}

int countOf(const std::vector<Finding>& findings, Kind kind)
{
    return int(std::count_if(findings.begin(), findings.end(),
                             [kind](const Finding& f) { return f.kind == kind; }));
}

QString summaryLine(const Site& site, const std::vector<Finding>& findings)
{
    const int files = int(site.files.size());
    return QStringLiteral("%1 geprüft (%2, %3, %4): %5, %6")
        .arg(counted(files, "Datei", "Dateien"),
             counted(site.count(DeviceKind::Receiver), "Empfänger", "Empfänger"),
             counted(site.count(DeviceKind::Detector), "Melder", "Melder"),
             counted(site.count(DeviceKind::OutputUnit), "Ausgabegerät", "Ausgabegeräte"),
             counted(countOf(findings, Kind::Fehler), "Fehler", "Fehler"),
             counted(countOf(findings, Kind::Hinweis), "Hinweis", "Hinweise"));
}

// The JSON keeps each setting's value untrimmed and adds its key, unlike settingText.
QJsonObject findingJson(const Finding& finding)
{
    QJsonArray settings;
    for (const SettingRef& s : finding.settings)
        settings.append(QJsonObject{{QStringLiteral("file"), s.file},
                                    {QStringLiteral("key"), s.key},
                                    {QStringLiteral("name"), s.name},
                                    {QStringLiteral("value"), s.value}});
    return QJsonObject{{QStringLiteral("kind"), kindText(finding.kind)},
                       {QStringLiteral("rule"), finding.rule},
                       {QStringLiteral("text"), finding.text},
                       {QStringLiteral("files"), QJsonArray::fromStringList(finding.files)},
                       {QStringLiteral("settings"), settings}};
}

} // namespace SiteCheck
