#include "urk5e.h"

TFRK5E::TFRK5E(SerialLine* line, QWidget* parent) : MainWindowBase(receiverProfile, line, parent)
{
    FormCreate();
}
