#pragma once

#include <QtCore/QtGlobal>

// The round trip of a vehicle's link, learned from request and answer pairs: command acks, file
// transfer replies, parameter re-reads. One estimate serves them all, so the first request of a
// transfer already waits as long as this link needs, not a fixed guess. Only answers to requests
// sent once count: the answer to a repeated request may belong to either copy.
class LinkRoundTrip
{
public:
    void addSample(qint64 msecs);
    // The link changed: what was learned says nothing of the new one.
    void reset();

    bool known() const { return _smoothedMsecs >= 0; }
    double smoothedMsecs() const { return _smoothedMsecs; }
    double variationMsecs() const { return _variationMsecs; }
    int samples() const { return _samples; }

    // How long an answer may take before it counts as lost: twice the round trip plus four times
    // its variation, within [floorMsecs, ceilingMsecs]; `unknownMsecs` before the first sample.
    int timeoutMsecs(int floorMsecs, int ceilingMsecs, int unknownMsecs) const;

    // Samples above this are a vehicle busy with the request, not the link.
    static constexpr qint64 kMaxSampleMsecs = 60000;

private:
    double _smoothedMsecs = -1;
    double _variationMsecs = 0;
    int _samples = 0;
};
