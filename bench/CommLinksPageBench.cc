// The "Comm Links" settings page with 50 saved links: time from asking for the page to its first
// frame on screen, as the settings view loads it. Goal: under 200 ms under Xvfb.
//
//   xvfb-run -a bench_CommLinksPage [rounds]      (default 10; the median round counts)
//
// The links (UDP, TCP and serial in turn) are written to the settings file and loaded by the
// link manager as at start-up. The baseline is an empty page through the same path, and the page
// with no saved links is measured beside it; the first load, which compiles the QML, is printed
// apart.

#include "Comms/LinkManager.h"
#include "QmlControls/ColoredSvgImageProvider.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"
#include "common/BenchHome.h"
#include "common/QuickFirstFrame.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickView>

#include <cstdio>

namespace {

constexpr int kLinks = 50;

void writeSavedLinks()
{
    QSettings settings;
    for (int i = 0; i < kLinks; ++i) {
        const QString root = QStringLiteral("LinkConfigurations/Link%1").arg(i);
        const int type = i % 3 == 0 ? 1 : (i % 3 == 1 ? 2 : 0);
        settings.setValue(root + QStringLiteral("/name"), QStringLiteral("Link %1").arg(i));
        settings.setValue(root + QStringLiteral("/type"), type);
        settings.setValue(root + QStringLiteral("/auto"), false);
        settings.setValue(root + QStringLiteral("/high_latency"), false);
        if (type == 0) {
            settings.setValue(root + QStringLiteral("/portName"), QStringLiteral("/dev/ttyUSB%1").arg(i));
        } else {
            settings.setValue(root + QStringLiteral("/port"), 14550 + i);
        }
        settings.setValue(root + QStringLiteral("/host"), QStringLiteral("127.0.0.1"));
    }
    settings.setValue(QStringLiteral("LinkConfigurations/count"), kLinks);
}

// Median of `rounds` loads after a first one; negative when a load fails.
double measure(QQuickView &view, const QByteArray &qml, int rounds, double &first)
{
    first = QuickFirstFrame::loadOnce(view, qml);
    QList<double> times;
    for (int i = 0; i < rounds && first >= 0; ++i) {
        const double ms = QuickFirstFrame::loadOnce(view, qml);
        if (ms < 0) {
            return -1;
        }
        times.append(ms);
    }
    return times.size() == rounds ? QuickFirstFrame::median(times) : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchHome home;
    QGuiApplication app(argc, argv);
    BenchHome::nameApplication(QStringLiteral("OBKCommLinksPageBench"));
    SettingsManager::instance()->init();
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 10;

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qml"));
    view.engine()->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    view.resize(1000, 700);
    view.show();
    if (!QuickFirstFrame::waitForFrame(view)) {
        std::fprintf(stderr, "comm links page: the window never showed\n");
        return 1;
    }
    std::printf("comm links page: platform %s, %d rounds, median\n", qPrintable(QGuiApplication::platformName()), rounds);

    const QByteArray page = "import Orbisk.AppSettings\nCommLinksSettings {}";
    double first = 0;
    const double baseline = measure(view, "import QtQuick\nItem {}", rounds, first);
    const double empty = measure(view, page, rounds, first);
    std::printf("  %-22s then %7.1f ms\n", "empty page (baseline)", baseline);
    std::printf("  %-22s first %7.1f ms, then %7.1f ms (%.1fx baseline)\n", "no saved links", first, empty, empty / baseline);

    writeSavedLinks();
    LinkManager::instance()->loadLinkConfigurationList();
    if (LinkManager::instance()->linkConfigurations()->count() != kLinks) {
        std::fprintf(stderr, "comm links page: %d links loaded, not %d\n", LinkManager::instance()->linkConfigurations()->count(), kLinks);
        return 1;
    }
    const double full = measure(view, page, rounds, first);
    if (baseline < 0 || empty < 0 || full < 0) {
        std::fprintf(stderr, "comm links page: a load failed\n");
        return 1;
    }
    std::printf("  %-22s first %7.1f ms, then %7.1f ms (%.1fx baseline)\n", "50 saved links", first, full, full / baseline);
    std::printf("comm links page: %.1f ms with %d links (goal < 200 ms)\n", full, kLinks);
    return full < 200 ? 0 : 2;
}
