#pragma once

#include "configimage.h"
#include "ctloptions.h"
#include "exitstatus.h"

#include <optional>

class LinkSession;
class Reporter;
struct TransferResult;

// The five commands of rk5ctl on an open session.
class Commands
{
public:
    Commands(const CtlOptions& options, LinkSession& session, const Reporter& reporter)
        : opt(options), session(session), out(reporter)
    {}

    ExitStatus run();

private:
    ExitStatus info();
    ExitStatus read();
    ExitStatus program();
    ExitStatus programSeries(const ImageArray& cells);
    ExitStatus verify();
    ExitStatus reset();

    // The file's cells, or nothing after reporting why it cannot be loaded.
    std::optional<ImageArray> loadFile() const;
    bool saveFile(const ImageArray& cells) const;
    // Reports a failed transfer and returns its status.
    ExitStatus failed(const TransferResult& result) const;
    void warnAboutFirmware() const;

    const CtlOptions& opt;
    LinkSession& session;
    const Reporter& out;
};
