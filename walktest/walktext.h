#pragma once

#include "walktest/walkrecord.h"

#include <QString>

// The walk test in words: the list of expected inputs with those triggered
// ticked, one line per trigger, and the result at the end.
namespace Walk {

// "Melder 3 Eingang 2"
QString inputName(int detector, int input);
// How the plan names a detector without a file of its own.
QString withoutFileText();
// What a detector heard but not expected is: a Hinweis.
QString unexpectedText(int detector);

// One line for a trigger (a detector not expected: its Hinweis), stamped with
// the time of day.
QString triggerLine(const WalkRecord& record, const Trigger& trigger);
// Every expected detector with its inputs, "[x]" triggered and "[ ]" not,
// then what is missing and the Hinweise. Lines end in '\n'.
QString listText(const WalkRecord& record);
// The result after the run: the counts, what is missing, the Hinweise.
QString resultText(const WalkRecord& record);

} // namespace Walk
