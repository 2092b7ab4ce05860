// Cost of the status-text speech tables with every entry of the built-in rules
// file translated (the worst case for a language): building the tables, and the
// slowest lookup of a text no rule knows (a miss walks every pattern). A hit
// is measured too. Goals: build under 100 ms, worst miss under 1 ms.

#include "FirmwarePlugin/APM/APMStatusTextSpeech.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 5;
constexpr int Repeats = 50;

// Translates every source text: a marker keeps it different from its source.
QString everythingTranslated(const QString &source)
{
    return QStringLiteral("~") + source;
}

// The median of `Repeats` timed calls, in microseconds.
double medianUs(const QString &text)
{
    std::vector<qint64> times;
    times.reserve(Repeats);
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QString spoken = APMStatusTextSpeech::statusTextForSpeech(text);
        times.push_back(timer.nsecsElapsed());
        if (spoken.isEmpty()) {
            std::fprintf(stderr, "empty result\n");
        }
    }
    std::nth_element(times.begin(), times.begin() + Repeats / 2, times.end());
    return times[Repeats / 2] / 1e3;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    APMStatusTextSpeech::setTranslator(everythingTranslated);

    double bestBuildMs = 1e12;
    for (int round = 0; round < Rounds; ++round) {
        APMStatusTextSpeech::clearTables();
        QElapsedTimer timer;
        timer.start();
        APMStatusTextSpeech::tables();
        bestBuildMs = std::min(bestBuildMs, timer.nsecsElapsed() / 1e6);
    }
    const APMStatusTextSpeech::SpeechTables &tables = APMStatusTextSpeech::tables();
    std::printf("tables: messages %lld exact / %lld patterns, prearm %lld / %lld, sub reasons %lld / %lld\n",
                qlonglong(tables.messages.exact.size()), qlonglong(tables.messages.patterns.size()),
                qlonglong(tables.prearmMessages.exact.size()), qlonglong(tables.prearmMessages.patterns.size()),
                qlonglong(tables.subReasons.exact.size()), qlonglong(tables.subReasons.patterns.size()));
    std::printf("build (best of %d): %.2f ms (goal < 100 ms)\n", Rounds, bestBuildMs);

    // Misses of every shape: no prefix at all, texts that begin or end like many
    // rules, long texts, and pre-arm texts the pre-arm table does not know.
    const QStringList misses = {
        QStringLiteral("zzzz"),
        QStringLiteral("Battery 1 is something the firmware never said"),
        QStringLiteral("EKF3 IMU0 is using GPS but this text goes on and on and on"),
        QStringLiteral("PreArm: a check that does not exist anywhere"),
        QStringLiteral("Arm: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"),
        QStringLiteral("Failsafe: Failsafe: Failsafe: Failsafe: Failsafe: Failsafe:"),
        QString(QLatin1Char('x')).repeated(50) + QStringLiteral(" %s"),
        QStringLiteral("GPS 1: unable to configure band 0xzz"),
        QStringLiteral("Mode change to 12 failed: requires position"),
    };
    double worstMissUs = 0;
    QString worstText;
    for (const QString &text : misses) {
        const double us = medianUs(text);
        if (APMStatusTextSpeech::statusTextForSpeech(text) != text) {
            std::printf("not a miss: %s\n", qPrintable(text));
            continue;
        }
        if (us > worstMissUs) {
            worstMissUs = us;
            worstText = text;
        }
    }
    std::printf("worst miss (median of %d): %.1f us for \"%s\" (goal < 1000 us)\n", Repeats, worstMissUs,
                qPrintable(worstText));
    std::printf("hit \"Battery Failsafe On: switched to RTL\": %.1f us\n",
                medianUs(QStringLiteral("Battery Failsafe On: switched to RTL")));
    std::printf("hit \"PreArm: AHRS: waiting for home\": %.1f us\n",
                medianUs(QStringLiteral("PreArm: AHRS: waiting for home")));
    const bool met = bestBuildMs < 100.0 && worstMissUs < 1000.0;
    std::printf("%s\n", met ? "goals met" : "GOALS MISSED");
    return met ? 0 : 1;
}
