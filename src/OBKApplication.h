#pragma once

// Stand-in until the application object lands: only the members the fact system
// calls. Code reaches the object through QCoreApplication::instance().

#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>
#include <QtGui/QGuiApplication>

class OBKApplication : public QGuiApplication
{
public:
    OBKApplication(int &argc, char *argv[])
        : QGuiApplication(argc, argv)
    {
    }

    bool simpleBootTest() const { return false; }

    void showAppMessage(const QString &message, const QString &title = QString())
    {
        qInfo().noquote() << (title.isEmpty() ? applicationName() : title) << message;
    }

    void showRebootVehicleMessage(const QString &message, const QString &title = QString())
    {
        if (rebootMessageThrottled()) {
            return;
        }
        showAppMessage(message, title);
    }

    // True when the previous reboot-message request came less than two minutes ago.
    bool rebootMessageThrottled()
    {
        const bool throttled = _lastRebootMessage.isValid() && _lastRebootMessage.elapsed() < 120000;
        _lastRebootMessage.start();
        return throttled;
    }

    // Applies the stored language; the stand-in has no translators to install.
    void setLanguage() {}

private:
    QElapsedTimer _lastRebootMessage;
};

// Shows a message through the application object while one exists.
inline void showAppMessage(const QString &message, const QString &title = QString())
{
    if (auto *app = dynamic_cast<OBKApplication *>(QCoreApplication::instance())) {
        app->showAppMessage(message, title);
    }
}
