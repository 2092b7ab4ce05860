/*
 * Answers questions from the user interface about fonts, the mouse, touch input and the kind of
 * build, computing each answer at the moment of the call. The simulated mobile mode comes from a
 * callback that the application installs through a static setter; it is shared by all instances.
 * The type is registered as a QML singleton when the application object starts up.
 */
#include "ScreenToolsController.h"

#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QInputDevice>
#include <QtQml/QQmlEngine>

#include <algorithm>

OBK_LOGGING_CATEGORY(ScreenToolsControllerLog, "QMLControls.ScreenToolsController")

namespace ScreenToolsControllerState {
// Korean, in the language setting's numbering (QLocale::Language).
constexpr int kKoreanLanguage = 142;

// Returns a reference to a function-local static, which is created on first use. The callback can
// therefore be installed before any controller exists, whatever the order in which other statics
// are initialized.
std::function<bool()> &fakeMobileSource()
{
    static std::function<bool()> source;
    return source;
}
} // namespace ScreenToolsControllerState

ScreenToolsController::ScreenToolsController(QObject *parent)
    : QObject(parent)
{
}

ScreenToolsController::~ScreenToolsController() = default;

void ScreenToolsController::setFakeMobileSource(std::function<bool()> source)
{
    ScreenToolsControllerState::fakeMobileSource() = std::move(source);
}

bool ScreenToolsController::fakeMobile() const
{
    const auto &source = ScreenToolsControllerState::fakeMobileSource();
    // Until a callback is installed the std::function is empty, and calling it would throw;
    // testing it first makes the answer false instead.
    return source && source();
}

bool ScreenToolsController::isDebug() const
{
#ifdef OBK_DEVELOPER_BUILD
    return true;
#else
    return false;
#endif
}

bool ScreenToolsController::hasTouch() const
{
    // Asks Qt for the devices known right now; an empty list gives false.
    const QList<const QInputDevice *> devices = QInputDevice::devices();
    return std::any_of(devices.cbegin(), devices.cend(),
                       [](const QInputDevice *device) { return device->type() == QInputDevice::DeviceType::TouchScreen; });
}

QString ScreenToolsController::fixedFontFamily() const
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QString ScreenToolsController::normalFontFamily() const
{
    // Without application settings or a language fact the choice falls through to the default
    // family.
    AppSettings *appSettings = SettingsManager::instance()->appSettings();
    Fact *language = appSettings ? appSettings->qLocaleLanguage() : nullptr;
    if (language && language->rawValue().toInt() == ScreenToolsControllerState::kKoreanLanguage) {
        return QStringLiteral("NanumGothic");
    }
    return QStringLiteral("Open Sans");
}

int ScreenToolsController::mouseX() const
{
    // Global screen coordinates, not relative to a window or item.
    return QCursor::pos().x();
}

int ScreenToolsController::mouseY() const
{
    return QCursor::pos().y();
}

double ScreenToolsController::defaultFontDescent(int pointSize) const
{
    // Measures the family that is in use at the moment, so the result can change with the language
    // setting even for the same point size.
    return QFontMetricsF(QFont(normalFontFamily(), pointSize)).descent();
}

void ScreenToolsController::registerQmlType()
{
    // The QML engine calls this factory when the singleton is first needed and then owns the
    // object, so nothing here deletes it.
    qmlRegisterSingletonType<ScreenToolsController>("OBK", 1, 0, "ScreenToolsController",
                                                    [](QQmlEngine *, QJSEngine *) { return new ScreenToolsController(); });
}

// Registered when the application object is created, like the other QML types.
static void screenToolsControllerRegisterQmlType()
{
    ScreenToolsController::registerQmlType();
}
Q_COREAPP_STARTUP_FUNCTION(screenToolsControllerRegisterQmlType)
