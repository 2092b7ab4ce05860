#include "OBKLoggingCategoryManager.h"

#include "OBKLoggingCategory.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QReadWriteLock>
#include <QtCore/QSet>
#include <QtCore/QString>

OBK_LOGGING_CATEGORY(OBKLoggingCategoryManagerLog, "Utilities.OBKLoggingCategoryManager")

namespace OBKLoggingCategoryManagerState {
QReadWriteLock lock;
QSet<QString> commandLineFilters;
bool allCategoriesEnabled = false;
QLoggingCategory::CategoryFilter previousFilter = nullptr;

bool isEnabled(const QString &name)
{
    if (allCategoriesEnabled) {
        return true;
    }
    for (const QString &entry : commandLineFilters) {
        if (name == entry || name.startsWith(entry + QLatin1Char('.'))) {
            return true;
        }
    }
    return false;
}

void categoryFilter(QLoggingCategory *category)
{
    if (previousFilter) {
        previousFilter(category);
    }
    const QString name = QString::fromLatin1(category->categoryName());
    if (name.startsWith(QLatin1String("qt.")) || name == QLatin1String("default") || name == QLatin1String("qml")) {
        return;
    }
    QReadLocker locker(&lock);
    if (isEnabled(name)) {
        category->setEnabled(QtDebugMsg, true);
        category->setEnabled(QtInfoMsg, true);
    }
}
} // namespace OBKLoggingCategoryManagerState

OBKLoggingCategoryManager::OBKLoggingCategoryManager() = default;

OBKLoggingCategoryManager *OBKLoggingCategoryManager::instance()
{
    static OBKLoggingCategoryManager manager;
    return &manager;
}

void OBKLoggingCategoryManager::setCommandLineFilters(const QString &loggingOptions)
{
    using namespace OBKLoggingCategoryManagerState;
    if (!loggingOptions.isEmpty()) {
        const QStringList parts = loggingOptions.split(QLatin1Char(','), Qt::SkipEmptyParts);
        QWriteLocker locker(&lock);
        if (parts.first() == QLatin1String("full")) {
            allCategoriesEnabled = true;
        } else {
            for (const QString &part : parts) {
                commandLineFilters.insert(part.trimmed());
            }
        }
    }
    previousFilter = QLoggingCategory::installFilter(&categoryFilter);
    qCDebug(OBKLoggingCategoryManagerLog) << "Category filter installed";
}
