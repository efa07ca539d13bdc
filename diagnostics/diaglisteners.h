#pragma once

#include "diagnostics/diagstream.h"

#include <QList>
#include <utility>

// Several listeners on the one diagnostic run: each hears every event in the
// order they were added. The run itself takes a single listener; this is it.
class DiagListeners final : public DiagListener
{
public:
    void add(DiagListener* listener)
    {
        if (listener && !ears.contains(listener))
            ears << listener;
    }
    void remove(DiagListener* listener) { ears.removeAll(listener); }
    bool contains(DiagListener* listener) const { return ears.contains(listener); }

    void frameDone(const Diag::Frame& frame, const QDateTime& at) override
    {
        for (DiagListener* ear : std::as_const(ears))
            ear->frameDone(frame, at);
    }
    void infoReport(int detector, const Diag::DiagRecord& record, const QDateTime& at) override
    {
        for (DiagListener* ear : std::as_const(ears))
            ear->infoReport(detector, record, at);
    }
    void fragmentDropped(const QDateTime& at) override
    {
        for (DiagListener* ear : std::as_const(ears))
            ear->fragmentDropped(at);
    }
    void runStarted(const QDateTime& at) override
    {
        for (DiagListener* ear : std::as_const(ears))
            ear->runStarted(at);
    }
    void runEnded(const QDateTime& at) override
    {
        for (DiagListener* ear : std::as_const(ears))
            ear->runEnded(at);
    }

private:
    QList<DiagListener*> ears;
};
