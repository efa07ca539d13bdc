#pragma once

#include "mainwindowbase.h"

// Main window of RK5E_DE16, the output unit tool.
class TFRK5EOC1 : public MainWindowBase
{
    Q_OBJECT
public:
    explicit TFRK5EOC1(SerialLine* line = nullptr, QWidget* parent = nullptr);
};
