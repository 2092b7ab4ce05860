// Settings pages: time from asking for a page to its first frame on screen, as the settings
// view loads it. Goal: at most 150 ms per page under Xvfb.
//
//   xvfb-run -a bench_SettingsPage [rounds]      (default 10; the median round counts)
//
// Each page is built in a shown window and dropped again; the baseline is an empty page
// through the same path. The goal is held against the median load; the first load of each page,
// which compiles its QML, is printed beside it.

#include "Settings/SettingsManager.h"
#include "common/BenchHome.h"
#include "common/QuickFirstFrame.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickView>

#include <algorithm>
#include <cstdio>

using QuickFirstFrame::loadOnce;
using QuickFirstFrame::median;
using QuickFirstFrame::waitForFrame;

int main(int argc, char *argv[])
{
    BenchHome home;
    QGuiApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("OBKSettingsPageBench"));
    SettingsManager::instance()->init();
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 10;

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qml"));
    view.resize(1000, 700);
    view.show();
    if (!waitForFrame(view)) {
        std::fprintf(stderr, "settings pages: the window never showed\n");
        return 1;
    }
    std::printf("settings pages: platform %s, %d rounds, median per page\n", qPrintable(QGuiApplication::platformName()), rounds);

    const QList<QPair<const char *, QByteArray>> pages = {
        {"empty page (baseline)", "import QtQuick\nItem {}"},
        {"General", "import Orbisk.AppSettings\nGeneralSettings {}"},
        {"Fly View", "import Orbisk.AppSettings\nFlyViewSettings {}"},
        {"Plan View", "import Orbisk.AppSettings\nPlanViewSettings {}"},
        {"Telemetry", "import Orbisk.AppSettings\nTelemetrySettings {}"},
        {"Remote ID", "import Orbisk.AppSettings\nRemoteIDSettings {}"},
        {"Help", "import Orbisk.AppSettings\nHelpSettings {}"},
    };
    double baseline = 0;
    double worst = 0;
    for (const auto &[name, qml] : pages) {
        QList<double> times;
        // The first load also compiles the QML of the page and of the control libraries it is the
        // first to use (a fresh HOME has no compiled-QML cache): reported apart, not held to the goal.
        const double first = loadOnce(view, qml);
        for (int i = 0; i < rounds && first >= 0; ++i) {
            const double ms = loadOnce(view, qml);
            if (ms < 0) {
                break;
            }
            times.append(ms);
        }
        if (times.size() != rounds) {
            std::fprintf(stderr, "settings pages: %s failed to load\n", name);
            return 1;
        }
        const double typical = median(times);
        if (baseline == 0) {
            baseline = typical;
        } else {
            worst = std::max(worst, typical);
        }
        std::printf("  %-22s first %7.1f ms, then %7.1f ms (%.1fx baseline)\n", name, first, typical, typical / baseline);
    }
    std::printf("settings pages: slowest %.1f ms (goal <= 150 ms)\n", worst);
    return worst <= 150 ? 0 : 2;
}
