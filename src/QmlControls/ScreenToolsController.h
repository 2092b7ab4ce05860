#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

// Platform and font answers for the screen metrics of the user interface (the
// QML singleton ScreenTools reads them). Nothing is cached: every read computes
// its value, so the font family follows the language setting as it changes.
class ScreenToolsController : public QObject
{
    Q_OBJECT

    Q_PROPERTY(bool isAndroid READ isAndroid CONSTANT)
    Q_PROPERTY(bool isiOS READ isiOS CONSTANT)
    Q_PROPERTY(bool isMobile READ isMobile CONSTANT)
    Q_PROPERTY(bool fakeMobile READ fakeMobile CONSTANT)
    Q_PROPERTY(bool isDebug READ isDebug CONSTANT)
    Q_PROPERTY(bool isMacOS READ isMacOS CONSTANT)
    Q_PROPERTY(bool isLinux READ isLinux CONSTANT)
    Q_PROPERTY(bool isWindows READ isWindows CONSTANT)
    Q_PROPERTY(bool isSerialAvailable READ isSerialAvailable CONSTANT)
    Q_PROPERTY(bool hasTouch READ hasTouch CONSTANT)
    Q_PROPERTY(QString iOSDevice READ iOSDevice CONSTANT)
    Q_PROPERTY(QString fixedFontFamily READ fixedFontFamily CONSTANT)
    Q_PROPERTY(QString normalFontFamily READ normalFontFamily CONSTANT)

public:
    explicit ScreenToolsController(QObject *parent = nullptr);
    ~ScreenToolsController() override;

    // The application's "fake-mobile" start flag; the application installs the
    // source at start-up (this layer cannot see the application object).
    static void setFakeMobileSource(std::function<bool()> source);

    static void registerQmlType();

    bool isAndroid() const { return false; }
    bool isiOS() const { return false; }
    bool isMobile() const { return fakeMobile(); }
    bool fakeMobile() const;
    // Only a developer build (OBK_DEVELOPER_BUILD) offers the developer pages: the build type
    // says nothing about who runs the program, and the everyday build is a "Debug" one.
    bool isDebug() const;
    bool isMacOS() const { return false; }
    bool isLinux() const { return true; }
    bool isWindows() const { return false; }
    bool isSerialAvailable() const { return true; }
    bool hasTouch() const;
    QString iOSDevice() const { return QString(); }
    QString fixedFontFamily() const;
    // "NanumGothic" while the language setting is Korean, else "Open Sans".
    QString normalFontFamily() const;

    Q_INVOKABLE int mouseX() const;
    Q_INVOKABLE int mouseY() const;
    // Descent in pixels of the normal font family at the point size.
    Q_INVOKABLE double defaultFontDescent(int pointSize) const;
};
