#pragma once

#include "mainwindowbase.h"

// Main window of RK5E, the receiver base unit tool.
class TFRK5E : public MainWindowBase
{
    Q_OBJECT
public:
    explicit TFRK5E(SerialLine* line = nullptr, QWidget* parent = nullptr);
};
