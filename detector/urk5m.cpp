#include "urk5m.h"

TFRK5M::TFRK5M(SerialLine* line, QWidget* parent) : MainWindowBase(detectorProfile, line, parent)
{
    FormCreate();
}
