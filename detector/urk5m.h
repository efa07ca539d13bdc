#pragma once

#include "mainwindowbase.h"

// Main window of TLWX22, the detector tool.
class TFRK5M : public MainWindowBase
{
    Q_OBJECT
public:
    explicit TFRK5M(SerialLine* line = nullptr, QWidget* parent = nullptr);
};
