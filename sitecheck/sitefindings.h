#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

namespace SiteCheck {

struct Site;

// "Fehler": the installation cannot work so. "Hinweis": it works, but
// probably not as meant.
enum class Kind { Fehler, Hinweis };

// A setting of one file as its form shows it.
struct SettingRef
{
    QString file;  // the file's label
    QString key;   // the control's name, "HFkanal"
    QString name;  // "HF-Modul: Frequenzkanal"
    QString value; // " 9" as the form shows it
};

struct Finding
{
    Kind kind = Kind::Fehler;
    QString rule; // "kanal", "betriebsart", ...: what the finding is about
    QString text; // one German sentence, the settings named at its end
    QStringList files;
    std::vector<SettingRef> settings;
};

QString kindText(Kind kind);

// `file "name" = value`
QString settingText(const SettingRef& setting);

// "Fehler: text"
QString findingLine(const Finding& finding);

// Fehler before Hinweise, each kind in the order found.
void sortFindings(std::vector<Finding>& findings);

int countOf(const std::vector<Finding>& findings, Kind kind);

// "5 Dateien geprüft (1 Empfänger, 3 Melder, 1 Ausgabegerät): 1 Fehler, 2 Hinweise"
QString summaryLine(const Site& site, const std::vector<Finding>& findings);

// {"kind", "rule", "text", "files", "settings": [{"file", "key", "name", "value"}]}
QJsonObject findingJson(const Finding& finding);

} // namespace SiteCheck
