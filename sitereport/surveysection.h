#pragma once

#include "sitereport/reportmodel.h"
#include "survey/surveyjson.h"

#include <QString>

// A reception survey in the site documentation.
namespace SiteReport {

// The survey read from `file`: the run's figures, the table per detector in
// the words the survey prints, its Fehler and Hinweise, and the timeline
// picture.
void surveySection(Document& doc, const Survey::StoredSurvey& survey, const QString& file);

// In its place when the file could not be read: which file, and why.
void unreadableSurveySection(Document& doc, const QString& file, const QString& why);

} // namespace SiteReport
