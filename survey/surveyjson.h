#pragma once

#include "sitecheck/sitefindings.h"
#include "survey/surveystats.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// A survey's statistics read back from the JSON that reportJson wrote, for a
// document that shows them without the run at hand.
namespace Survey {

struct StoredSurvey
{
    Snapshot snapshot;
    std::vector<SiteCheck::Finding> findings; // as judged when the file was written
    // The bins the timeline picture is drawn from; null when the file holds
    // none (written before the statistics stored them).
    std::unique_ptr<Timeline> timeline;
};

// Nothing, with a German `error`, when the bytes are no JSON, or not a
// survey's statistics, or hold values no survey gives.
std::optional<StoredSurvey> readSurveyJson(const QByteArray& bytes, QString& error);
// The same from a file; a missing, unreadable or oversized file is an error.
std::optional<StoredSurvey> readSurveyFile(const QString& path, QString& error);

} // namespace Survey
