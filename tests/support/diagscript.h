#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A frame script for rk5sim --frames: frames with junk between them, a frame
// split after its third byte and a type byte that nothing follows. The
// receiver's diagnostic log shows it as `diagScriptLines`.
inline const QByteArray diagScript = "3 1 1 2 0 0 0\n"
                                     "wait 50\n"
                                     "2 0 3 1 90 200 0\n"
                                     "200 7 0 99\n"
                                     "2 0 17\n"
                                     "wait 100\n"
                                     "9 66 64 0\n"
                                     "wait 50\n"
                                     "1 1 0 0 0 4 0\n"
                                     "wait 50\n"
                                     "1\n"
                                     "wait 300\n"
                                     "2 0 5 5 128 3 0\n";

inline const QStringList diagScriptLines{
    QStringLiteral(" SYSTEM-INFO RESET  (RK5E-Firmware:1.02)"),
    QStringLiteral("INFO  Melder:03 Data:00000001 a1:090 a2:200"),
    QStringLiteral("INFO  Melder:17 Data:00001001 a1:066 a2:064"),
    QStringLiteral("(1)- FEHLER MELDER -  00000000 00000000 00000000 00000100"),
    QStringLiteral("  -- String timeout --  "),
    QStringLiteral("INFO  Melder:05 Data:00000101 a1:128 a2:003")};
