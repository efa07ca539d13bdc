#pragma once

// rk5ctl's exit statuses: one for each kind of failure, so scripts can tell
// them apart. 1 means "differences found", as with diff(1).
enum class ExitStatus {
    Ok = 0,
    Differ = 1, // diff: the settings differ
    BadArguments = 2,
    FileError = 3,     // configuration or trace file not loadable or not writable
    PortError = 4,     // the port cannot be opened
    NoReply = 5,       // a reply did not come within 1000 ms
    WrongDevice = 6,   // another device than the one asked for or supported
    EchoFailed = 7,    // a written byte was not confirmed by its echo
    VerifyFailed = 8,  // the readback differs from the image
    ChecksumError = 9, // the image read has a wrong checksum
    FaultsFound = 10,  // check: a Fehler found, the installation cannot work as configured
    Interrupted = 11,  // programming was stopped before its verify ended
    // program --series with a range: stopped before every value, none failed
    SeriesIncomplete = 12,
};

inline int exitCode(ExitStatus status)
{
    return int(status);
}
