#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

// File operations for the program's own file dialog and the pages that list
// files: listing a folder by name filters, completing a typed name with its
// folder and extension, testing for and deleting a file, and URL to path.
// A QML singleton without state.
class OBKFileDialogController : public QObject
{
    Q_OBJECT

public:
    explicit OBKFileDialogController(QObject *parent = nullptr);
    ~OBKFileDialogController() override;

    static void registerQmlType();

    // Names (without folder) of the plain files matching any wildcard filter,
    // sorted case-sensitively; hidden files and folders are left out.
    Q_INVOKABLE QStringList getFiles(const QString &directoryPath, const QStringList &nameFilters);
    // The folder, "/" and the name, with the first filter's extension added
    // unless the name already ends with one of the filters' extensions.
    Q_INVOKABLE QString fullyQualifiedFilename(const QString &directoryPath, const QString &filename,
                                               const QStringList &nameFilters = QStringList());
    Q_INVOKABLE bool fileExists(const QString &filename);
    Q_INVOKABLE void deleteFile(const QString &filename);
    Q_INVOKABLE QString urlToLocalFile(const QUrl &url);
    Q_INVOKABLE QString fullFolderPathToShortMobilePath(const QString &fullFolderPath);
    Q_INVOKABLE void importFromNativePicker();
    // Window tests preset the next file a dialog gives instead of opening (an empty name stands for
    // Cancel); taking it disarms the hook. Unarmed, dialogs open as usual.
    static void setTestNextFile(const QString &file);
    Q_INVOKABLE bool testHookArmed() const;
    Q_INVOKABLE QString takeTestNextFile();

signals:
    // For the import from a platform file picker; nothing emits them on the desktop.
    void fileImported(const QString &filePath);
    void importFailed(const QString &errorMessage);
};
