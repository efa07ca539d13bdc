#pragma once

#include "walktest/walkrecord.h"

#include <QJsonObject>
#include <QString>

namespace Walk {

// The record as JSON: the run (start, end, port), each detector expected or
// heard with its four inputs (expected, triggered, first, count, a1, a2), the
// detectors heard but not expected, and the summary with what is missing.
// Times are ISO 8601 in local time with the offset.
QJsonObject walkJson(const WalkRecord& record, const QString& port);

} // namespace Walk
