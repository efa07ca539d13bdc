#pragma once

// The programming journal: what one entry holds and its words, the file the
// entries go to, and the entry built from what a transfer knows.
#include "journal/journalentry.h"
#include "journal/journalfacts.h"
#include "journal/journalfile.h"
