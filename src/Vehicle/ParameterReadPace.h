#pragma once

#include <QtCore/QtGlobal>

// How fast a vehicle answers single parameter reads, learned from its answers, and how many reads
// may be in flight. A vehicle may answer reads far slower than its link's round trip: ArduPilot
// queues about thirty and answers five every 100 ms, dropping whatever finds the queue full. Reads
// asked again once the link's round trip had passed only filled that queue with copies (31,613
// reads for 3,521 answers in one load), so a read waits for the answers queued ahead of it as
// well, and fewer are sent while answers fail to come.
class ParameterReadPace
{
public:
    // Reads in flight: at most the window, which grows by one with each answer and halves when a
    // vehicle still answering has let a wait run out, never below kMinWindow.
    static constexpr int kMinWindow = 2;
    static constexpr int kMaxWindow = 16;
    // Answers measured before the pace is trusted: ArduPilot's come in batches, five at once.
    static constexpr int kTrustedSamples = 8;
    // A gap between answers counts at most this many times the interval known.
    static constexpr double kOutlierFactor = 8;

    // An awaited read sent at `sentMsecs` was answered; `roundTripMsecs` is the link's (0 when not
    // known). The time since the previous answer measures the vehicle as far as the read was
    // already waiting there: from when it could have arrived. A read sent more than once
    // (`measured` false) may have been answered for any copy and measures nothing.
    void answered(qint64 nowMsecs, qint64 sentMsecs, qint64 roundTripMsecs, bool measured);
    // A wait ran out with reads in flight while the vehicle was still answering others.
    void waitRanOut();
    void reset();

    int window() const { return _window; }
    bool known() const { return _samples >= kTrustedSamples; }
    // Reads answered so far, and when the last was.
    int answers() const { return _answers; }
    qint64 lastAnswerMsecs() const { return _lastAnswerAtMsecs; }
    // The smoothed time between answers while reads waited; -1 before the first.
    double answerIntervalMsecs() const { return _intervalMsecs; }
    // How long `reads` queued at the vehicle take to be answered, beyond the link's round trip:
    // as many answer intervals, and no less than the longest recent gap between answers; 0 while
    // nothing is measured.
    qint64 queueMsecs(int reads) const;

private:
    int _window = kMaxWindow;
    double _intervalMsecs = -1;
    double _longestGapMsecs = 0;
    int _samples = 0;
    qint64 _lastAnswerMsecs = -1;
    qint64 _lastAnswerAtMsecs = -1;
    int _answers = 0;
};
