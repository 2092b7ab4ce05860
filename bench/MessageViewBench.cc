// The MAVLink message view: its intake of every message of every link (goal under 5 us a message
// at 5000 a second), timed over the shared telemetry mix (three vehicles, ten kinds each) with one
// message chosen and six of its fields plotted, the once-a-second rate refresh included; and one
// redraw of a chart holding 12,000 points (six fields of 2,000 points at 1,000 px, goal under
// 2 ms), its series alone and inside a chart laid out at 1,000 x 400, as the page has them.
// Rounds are timed whole; the median round is reported. Run pinned (taskset -c N).
//
//   bench_MessageView [telemetry file] [rounds]

#include "common/BenchTiming.h"
#include "common/TelemetryMix.h"

#include "AnalyzeView/MAVLinkMessageView/MAVLinkChartController.h"
#include "AnalyzeView/MAVLinkMessageView/MAVLinkMessageViewController.h"
#include "AnalyzeView/MAVLinkMessageView/OBKMAVLinkMessage.h"
#include "AnalyzeView/MAVLinkMessageView/OBKMAVLinkMessageField.h"
#include "AnalyzeView/MAVLinkMessageView/OBKMAVLinkSystem.h"
#include "Comms/MAVLinkProtocol.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtCore/QElapsedTimer>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsScene>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kMessagesPerSecond = 5000;
constexpr int kChartWidthPx = 1000;
constexpr int kFieldsPerChart = 6;

OBKMAVLinkMessage *entryNamed(OBKMAVLinkSystem *system, const QString &name)
{
    for (int i = 0; system && i < system->messages()->count(); ++i) {
        auto *message = static_cast<OBKMAVLinkMessage *>(system->messages()->objectAt(i));
        if (message->name() == name) {
            return message;
        }
    }
    return nullptr;
}

OBKMAVLinkMessageField *fieldNamed(OBKMAVLinkMessage *message, const QString &name)
{
    for (int i = 0; i < message->fields()->count(); ++i) {
        auto *field = static_cast<OBKMAVLinkMessageField *>(message->fields()->objectAt(i));
        if (field->name() == name) {
            return field;
        }
    }
    return nullptr;
}

// Microseconds a message over one pass of `messages` at 5000 a second of the program's clock,
// the rate refresh run once a second.
double intakeMicroseconds(MAVLinkMessageViewController &controller, OBKManualClock &clock,
                          const std::vector<mavlink_message_t> &messages)
{
    constexpr int kPerMsec = kMessagesPerSecond / 1000;
    QElapsedTimer timer;
    timer.start();
    for (size_t i = 0; i < messages.size(); ++i) {
        controller._receiveMessage(nullptr, messages[i]);
        if ((i + 1) % kPerMsec == 0) {
            clock.advance(1);
        }
        if ((i + 1) % kMessagesPerSecond == 0) {
            controller._refreshFrequency();
        }
    }
    return double(timer.nsecsElapsed()) / 1e3 / double(messages.size());
}

// Six fields of one NAMED_VALUE_FLOAT entry each, sampled over the whole "5 Sec" window at
// 1,000 px: two points per column, 2,000 a field.
struct ChartFixture
{
    explicit ChartFixture(MAVLinkMessageViewController &controller, OBKManualClock &clock, bool inChart)
    {
        chart.setInspectorController(&controller);
        chart.setPlotPixelWidth(kChartWidthPx);
        if (inChart) {
            view = std::make_unique<QChart>();
            view->resize(kChartWidthPx, 400);
            scene.addItem(view.get());
            x = new QValueAxis;
            y = new QValueAxis;
            view->addAxis(x, Qt::AlignBottom);
            view->addAxis(y, Qt::AlignLeft);
            // The page hands the controller its plot area's height, as here.
            chart.setPlotPixelHeight(int(view->plotArea().height()));
        }
        for (int f = 0; f < kFieldsPerChart; ++f) {
            mavlink_message_t message{};
            const QByteArray name = QByteArray("v") + QByteArray::number(f);
            // The name field is 10 bytes: the packer reads all of them.
            char nameField[10] = {};
            std::memcpy(nameField, name.constData(), std::min<size_t>(size_t(name.size()), sizeof(nameField)));
            (void)mavlink_msg_named_value_float_pack(1, 1, &message, 0, nameField, 0.0f);
            entries.push_back(std::make_unique<OBKMAVLinkMessage>(message, QString::fromLatin1(name), nullptr));
            OBKMAVLinkMessageField *field = fieldNamed(entries.back().get(), QStringLiteral("value"));
            auto *series = new QLineSeries;
            if (view) {
                view->addSeries(series);
                series->attachAxis(x);
                series->attachAxis(y);
            } else {
                series->setParent(&owner);
            }
            chart.addSeries(field, series);
            fields.push_back(field);
        }
        // One value every 2.5 ms for the window's 5 s and a little more.
        for (int step = 0; step < 2200; ++step) {
            for (int f = 0; f < kFieldsPerChart; ++f) {
                const double value = std::sin(step * 0.01 + f) * 100.0 + f;
                fields[size_t(f)]->updateValue(QString::number(value), value);
            }
            if (step % 2 == 1) {
                clock.advance(5);
            }
        }
    }

    // The points the chart's series hold after a redraw.
    qsizetype drawn() const
    {
        qsizetype total = 0;
        for (const OBKMAVLinkMessageField *field : fields) {
            if (const auto *series = qobject_cast<const QXYSeries *>(field->series())) {
                total += series->count();
            }
        }
        return total;
    }

    qsizetype points() const
    {
        qsizetype total = 0;
        for (const OBKMAVLinkMessageField *field : fields) {
            total += field->sampleCount();
        }
        return total;
    }

    QObject owner;
    QGraphicsScene scene;
    std::unique_ptr<QChart> view;
    QValueAxis *x = nullptr;
    QValueAxis *y = nullptr;
    MAVLinkChartController chart;
    std::vector<std::unique_ptr<OBKMAVLinkMessage>> entries;
    std::vector<OBKMAVLinkMessageField *> fields;
};

double refreshMilliseconds(ChartFixture &fixture, OBKManualClock &clock, int rounds)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        // New values between redraws, as at 15 redraws a second.
        for (int f = 0; f < kFieldsPerChart; ++f) {
            fixture.fields[size_t(f)]->updateValue(QString::number(round), double(round % 50));
        }
        clock.advance(66);
        QElapsedTimer timer;
        timer.start();
        fixture.chart._refreshSeries();
        times.push_back(msecs(timer));
    }
    return median(times);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const auto messages = BenchTelemetryMix::read(argc, argv);
    if (!messages) {
        return 1;
    }
    const int rounds = argc > 2 ? std::max(3, atoi(argv[2])) : 200;

    SettingsManager::instance()->init();
    MAVLinkProtocol protocol;
    OBKManualClock clock(1000000);
    const OBKClockScope scope(&clock);
    MAVLinkMessageViewController controller;

    // The entries exist after a first pass; ATTITUDE of the first vehicle is chosen and six of
    // its fields plotted, so each of its messages is decoded and sampled.
    (void)intakeMicroseconds(controller, clock, *messages);
    OBKMAVLinkSystem *system = controller.activeSystem();
    OBKMAVLinkMessage *attitude = entryNamed(system, QStringLiteral("ATTITUDE"));
    if (!attitude) {
        std::fprintf(stderr, "no ATTITUDE in the mix\n");
        return 1;
    }
    system->setSelected(system->messages()->indexOf(attitude));
    MAVLinkChartController plot;
    plot.setInspectorController(&controller);
    plot.setPlotPixelWidth(kChartWidthPx);
    QObject seriesOwner;
    for (int f = 0; f < kFieldsPerChart && f < attitude->fields()->count(); ++f) {
        plot.addSeries(static_cast<OBKMAVLinkMessageField *>(attitude->fields()->objectAt(f)), new QLineSeries(&seriesOwner));
    }
    int entries = 0;
    for (int i = 0; i < controller.systems()->count(); ++i) {
        entries += static_cast<OBKMAVLinkSystem *>(controller.systems()->objectAt(i))->messages()->count();
    }

    std::vector<double> intake;
    for (int round = 0; round < 5; ++round) {
        intake.push_back(intakeMicroseconds(controller, clock, *messages));
    }
    const double perMessage = median(intake);
    std::printf("intake: %zu messages a pass, %d entries, ATTITUDE chosen with %d fields plotted: %.3f us a message "
                "(goal under 5), %.2f %% of a core at %d a second\n",
                messages->size(), entries, int(plot.chartFields().size()), perMessage,
                perMessage * kMessagesPerSecond / 1e4, kMessagesPerSecond);

    for (const bool inChart : {false, true}) {
        ChartFixture fixture(controller, clock, inChart);
        const double ms = refreshMilliseconds(fixture, clock, rounds);
        std::printf("chart redraw, %s: %lld points (%lld drawn), %.3f ms (median of %d; goal under 2)\n",
                    inChart ? "series in a 1000 x 400 chart" : "series alone", qlonglong(fixture.points()),
                    qlonglong(fixture.drawn()), ms, rounds);
    }
    return 0;
}
