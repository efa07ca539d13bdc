#pragma once

#include "devicelink/configimage.h"
#include "devicelink/transferoutcome.h"
#include "journal/journalentry.h"
#include "rk5ctl/ctloptions.h"
#include "rk5ctl/exitstatus.h"

#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class LinkSession;
class Reporter;
struct TransferResult;

// The commands of rk5ctl on an open session.
class Commands
{
public:
    Commands(const CtlOptions& options, LinkSession& session, const Reporter& reporter)
        : opt(options), session(session), out(reporter)
    {}

    ExitStatus run();

    // The device the session must find: for program, verify and diff with the
    // device the file's (fileDevice), for read the one of the file's extension,
    // else --device; nullptr: taken from the device code.
    static const DeviceProfile* requiredDevice(const CtlOptions& options);
    // The device a file belongs to: the one its content names, else --device,
    // else the one of its extension.
    static const DeviceProfile* fileDevice(const CtlOptions& options, const QString& path);

private:
    ExitStatus info();
    ExitStatus read();
    ExitStatus program();
    ExitStatus programSeries(const ImageArray& cells);
    ExitStatus verify();
    ExitStatus reset();
    ExitStatus show();
    ExitStatus diff();

    // The --set options, checked against the file's device before anything runs.
    struct SetPlan
    {
        std::vector<std::pair<QString, QString>> fixed; // key, value
        QString rangeKey;                               // --series: KEY=FROM..TO
        int from = 0;
        int to = 0;
    };
    std::optional<SetPlan> planSettings() const;
    // Applies one --set as the form would and reports a correction on stderr.
    void applyEdit(const DeviceProfile& profile, ImageArray& cells, const QString& key,
                   const QString& value) const;
    ExitStatus programValueSeries(const DeviceProfile& profile, const ImageArray& cells,
                                  const SetPlan& plan);
    // The device the file belongs to (fileDevice).
    const DeviceProfile* fileProfile(const QString& path) const;
    ExitStatus usageError(const QString& why) const;
    // Lists the cells in which the device differs from the file, by setting.
    // True when they differ only in the tool's version stamp and the checksum
    // that follows from it.
    bool reportVerifyDifferences(const DeviceProfile& profile, const ImageArray& device,
                                 const ImageArray& expected, int& differences) const;

    // The file's cells, or nothing after reporting why it cannot be loaded.
    std::optional<ImageArray> loadFile() const { return loadFile(opt.file); }
    std::optional<ImageArray> loadFile(const QString& path) const;
    bool saveFile(const ImageArray& cells) const;
    // Reports a failed transfer and returns its status.
    ExitStatus failed(const TransferResult& result) const;
    // A refused device of another kind than the file's: the result with both
    // kinds named.
    TransferResult withKinds(TransferResult result) const;
    // Between the devices of a series: shows the question and reads a line.
    // False when the input has ended or the answer is q.
    bool askForNextDevice(const QString& question) const;
    void warnAboutFirmware() const;
    // Appends a programming's entry to the journal: `cells` as loaded, before
    // the refresh; the image written is recorded.
    void recordProgramming(const TransferResult& result, const ImageArray& cells) const;
    // Appends the transfer's entry to the journal. A journal that cannot be
    // written is reported and changes nothing else.
    void record(JournalTransfer transfer, const Outcome& outcome, const QString& words,
                const ImageArray& cells, const std::optional<ImageArray>& previous) const;

    const CtlOptions& opt;
    LinkSession& session;
    const Reporter& out;
};
