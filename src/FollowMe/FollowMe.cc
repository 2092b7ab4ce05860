#include "FollowMe.h"

#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

OBK_LOGGING_CATEGORY(FollowMeLog, "API.FollowMe")

FollowMe::FollowMe(QObject *parent)
    : QObject(parent)
    , _gcsMotionReportTimer(new QTimer(this))
{
}

FollowMe *FollowMe::instance()
{
    static QPointer<FollowMe> followMe;
    if (!followMe) {
        followMe = new FollowMe(QCoreApplication::instance());
    }
    return followMe;
}

void FollowMe::init()
{
    if (_initialized) {
        return;
    }
    _initialized = true;
    (void) connect(_gcsMotionReportTimer, &QTimer::timeout, this, &FollowMe::_sendGCSMotionReport);
    Fact *followTarget = SettingsManager::instance()->appSettings()->followTarget();
    (void) connect(followTarget, &Fact::rawValueChanged, this, &FollowMe::_settingsChanged);
    _settingsChanged(followTarget->rawValue());
}

void FollowMe::_settingsChanged(const QVariant &value)
{
    Q_UNUSED(value);
}

void FollowMe::_sendGCSMotionReport()
{
}
