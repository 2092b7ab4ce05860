/*
 * Declares the object through which QML reads the viewer's state and changes it. Properties are
 * read-only: changes go through the invokable methods, whose signals make bindings read the values
 * again.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

// The log viewer page's own state: which log is open, the grouped field list, the selection
// and the colours of fields and events.
class LogViewerController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SourceType sourceType READ sourceType NOTIFY sourceTypeChanged)
    Q_PROPERTY(QString currentLogPath READ currentLogPath NOTIFY currentLogPathChanged)
    Q_PROPERTY(bool hasLoadedLog READ hasLoadedLog NOTIFY currentLogPathChanged)
    Q_PROPERTY(QVariantList fieldRows READ fieldRows NOTIFY fieldRowsChanged)
    Q_PROPERTY(QStringList selectedFields READ selectedFields NOTIFY selectedFieldsChanged)

public:
    // Registered with Q_ENUM, so QML can use the names and debug output prints them.
    enum SourceType { None = 0, TLog = 1, Bin = 2, ULog = 3 };
    Q_ENUM(SourceType)

    explicit LogViewerController(QObject *parent = nullptr);
    ~LogViewerController() override;

    SourceType sourceType() const { return _sourceType; }
    QString currentLogPath() const { return _currentLogPath; }
    // Follows the path alone, hence it shares currentLogPathChanged; opening an empty path leaves
    // it false whatever the type.
    bool hasLoadedLog() const { return !_currentLogPath.isEmpty(); }
    QVariantList fieldRows() const { return _fieldRows; }
    QStringList selectedFields() const { return _selectedFields; }

    Q_INVOKABLE void clear();
    // The three open methods differ only in the type they record; none of them reads the file.
    Q_INVOKABLE void openTLog(const QString &path) { _setLog(TLog, path); }
    Q_INVOKABLE void openBinLog(const QString &path) { _setLog(Bin, path); }
    Q_INVOKABLE void openULogFile(const QString &path) { _setLog(ULog, path); }
    Q_INVOKABLE void setPlottableFields(const QStringList &fieldNames);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void toggleGroupExpanded(const QString &groupName);
    Q_INVOKABLE bool isGroupExpanded(const QString &groupName) const { return _expandedGroups.contains(groupName); }
    Q_INVOKABLE void setFieldSelected(const QString &fieldName, bool selected);
    // A plain call carries no change signal, so a QML binding must also depend on selectedFields
    // to follow the selection.
    Q_INVOKABLE bool isFieldSelected(const QString &fieldName) const { return _selectedFields.contains(fieldName); }
    Q_INVOKABLE QString fieldColor(const QString &fieldName) const;
    Q_INVOKABLE QString eventColor(const QString &eventType) const;

signals:
    void sourceTypeChanged();
    void currentLogPathChanged();
    void fieldRowsChanged();
    void selectedFieldsChanged();

private:
    void _setLog(SourceType type, const QString &path);
    void _rebuildFieldRows();
    static QString _colorForKey(const QString &key);

    SourceType _sourceType = None;
    QString _currentLogPath;
    QStringList _plottableFields;
    // Derived from _plottableFields and _expandedGroups; rebuild it after changing either.
    QVariantList _fieldRows;
    // In the order of selection, without duplicates.
    QStringList _selectedFields;
    // Holds group names as shown in the rows, including the translated name of the catch-all
    // group.
    QSet<QString> _expandedGroups;
};
