/*
 * Keeps the viewer's state and turns a flat list of field names into rows for a grouped,
 * collapsible list. Opening a log only records its type and path; the names arrive separately
 * through setPlottableFields(), which drops the selection and rebuilds the rows. Expanding a group
 * rebuilds them too, while selecting a field leaves them alone. Colours are computed from the
 * names and not stored.
 */
#include "LogViewerController.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMap>
#include <QtQml/QQmlEngine>

OBK_LOGGING_CATEGORY(LogViewerControllerLog, "AnalyzeView.LogViewerController")

LogViewerController::LogViewerController(QObject *parent)
    : QObject(parent)
{
    qCDebug(LogViewerControllerLog) << "created" << this;
}

LogViewerController::~LogViewerController()
{
    qCDebug(LogViewerControllerLog) << "destroyed" << this;
}

void LogViewerController::_setLog(SourceType type, const QString &path)
{
    // Each signal is sent only on a real change. The type goes first, so a handler of
    // sourceTypeChanged still reads the previous path.
    if (type != _sourceType) {
        _sourceType = type;
        emit sourceTypeChanged();
    }
    if (path != _currentLogPath) {
        _currentLogPath = path;
        emit currentLogPathChanged();
    }
    qCDebug(LogViewerControllerLog) << "sourceType" << type << "path" << path;
}

void LogViewerController::clear()
{
    // All lists are emptied before the first signal, so no handler sees a half-cleared state; the
    // log's type and path are reset last.
    _plottableFields.clear();
    _fieldRows.clear();
    _selectedFields.clear();
    _expandedGroups.clear();
    emit fieldRowsChanged();
    emit selectedFieldsChanged();
    _setLog(None, QString());
}

void LogViewerController::setPlottableFields(const QStringList &fieldNames)
{
    _plottableFields = fieldNames;
    _plottableFields.sort(Qt::CaseSensitive);
    // Selected names may not exist in the new list, so the selection goes. Expanded groups are
    // kept, and a group of the same name stays open.
    _selectedFields.clear();
    emit selectedFieldsChanged();
    _rebuildFieldRows();
}

void LogViewerController::clearSelection()
{
    if (_selectedFields.isEmpty()) {
        return;
    }
    _selectedFields.clear();
    emit selectedFieldsChanged();
}

void LogViewerController::toggleGroupExpanded(const QString &groupName)
{
    // remove() returns false when the group was not expanded, which makes this a toggle with a
    // single lookup for the collapsing case.
    if (!_expandedGroups.remove(groupName)) {
        _expandedGroups.insert(groupName);
    }
    _rebuildFieldRows();
}

void LogViewerController::setFieldSelected(const QString &fieldName, bool selected)
{
    // Stops when the field is already in the wanted state, which keeps duplicates out of the list
    // and avoids needless signals.
    if (_selectedFields.contains(fieldName) == selected) {
        return;
    }
    if (selected) {
        _selectedFields.append(fieldName);
    } else {
        _selectedFields.removeAll(fieldName);
    }
    emit selectedFieldsChanged();
}

void LogViewerController::_rebuildFieldRows()
{
    // Group name -> (short name, full name), in field order; the map sorts the groups.
    QMap<QString, QList<std::pair<QString, QString>>> groups;
    for (const QString &name : std::as_const(_plottableFields)) {
        const qsizetype p = name.indexOf(QLatin1Char('.'));
        // Catches names without a dot (-1) and names starting with one (0), which would give an
        // empty group. Otherwise the first dot splits: "ATT.Roll.x" becomes group "ATT" with short
        // name "Roll.x".
        if (p < 1) {
            groups[tr("Other")].append({name, name});
        } else {
            groups[name.left(p)].append({name.mid(p + 1), name});
        }
    }
    QVariantList rows;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        rows.append(QVariantMap{{QStringLiteral("rowType"), QStringLiteral("group")}, {QStringLiteral("group"), it.key()}});
        // A collapsed group contributes its header row only.
        if (!_expandedGroups.contains(it.key())) {
            continue;
        }
        auto fields = it.value();
        std::stable_sort(fields.begin(), fields.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[shortName, fullName] : fields) {
            rows.append(QVariantMap{{QStringLiteral("rowType"), QStringLiteral("field")},
                                    {QStringLiteral("group"), it.key()},
                                    {QStringLiteral("shortName"), shortName},
                                    {QStringLiteral("fullName"), fullName}});
        }
    }
    _fieldRows = rows;
    emit fieldRowsChanged();
}

QString LogViewerController::_colorForKey(const QString &key)
{
    static const char *const palette[] = {"#3776D6", "#D9534F", "#3FA96B", "#D98E04", "#7B5CC9",
                                          "#D64E8B", "#2FA9A2", "#D96A2D", "#4A6CD4", "#6EA827"};
    quint32 h = 0;
    for (const QChar c : key) {
        // Unsigned arithmetic wraps on overflow, so long names are fine. "AB" gives 65 * 31 + 66 =
        // 2081, and 2081 % 10 picks entry 1. The result depends on the text alone, so a name keeps
        // its colour between runs, though different names can share one.
        h = h * 31u + c.unicode();
    }
    // The divisor must match the number of palette entries.
    return QString::fromLatin1(palette[h % 10]);
}

QString LogViewerController::fieldColor(const QString &fieldName) const
{
    return _colorForKey(fieldName);
}

QString LogViewerController::eventColor(const QString &eventType) const
{
    if (eventType == QLatin1String("mode")) return _colorForKey(QStringLiteral("event-mode"));
    if (eventType == QLatin1String("error")) return _colorForKey(QStringLiteral("event-error"));
    if (eventType == QLatin1String("event")) return _colorForKey(QStringLiteral("event-generic"));
    if (eventType == QLatin1String("warning")) return _colorForKey(QStringLiteral("event-warning"));
    return _colorForKey(QStringLiteral("event-other"));
}

static void obkRegisterLogViewerControllerQmlType()
{
    qmlRegisterType<LogViewerController>("OBK", 1, 0, "LogViewerController");
}
// Runs the registration when the QCoreApplication is constructed, ahead of any QML loaded after
// that.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterLogViewerControllerQmlType)
