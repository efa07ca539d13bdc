#pragma once

#include <QStringList>

// `rk5ctl report PATH... -o FILE`: the site documentation of one installation.
// Makes its own QGuiApplication (fonts are needed for the PDF); without a
// platform named, the offscreen one. Returns the exit status.
int runReportMain(int& argc, char** argv, const char* version);

// The command on the arguments after "report", under a running QGuiApplication.
int runReportCommand(const QStringList& arguments, const QString& version);

QString reportUsage();
