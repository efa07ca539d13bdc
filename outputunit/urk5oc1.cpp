#include "urk5oc1.h"

TFRK5EOC1::TFRK5EOC1(SerialLine* line, QWidget* parent)
    : MainWindowBase(outputUnitProfile, line, parent)
{
    FormCreate();
}
