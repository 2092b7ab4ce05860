/*
 * Gives QML the file helpers behind its dialogs, most of them thin calls into Qt that keep nothing
 * between calls. The exception is the preset file name for tests, which lives at file scope: a
 * test arms it through a static method, and a dialog asks testHookArmed before it takes the name.
 * The type registers itself as a QML singleton when the application object is constructed.
 */
#include "OBKFileDialogController.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtQml/QQmlEngine>

#include <optional>

OBK_LOGGING_CATEGORY(OBKFileDialogControllerLog, "QMLControls.OBKFileDialogController")

OBKFileDialogController::OBKFileDialogController(QObject *parent)
    : QObject(parent)
{
    qCDebug(OBKFileDialogControllerLog) << this;
}

OBKFileDialogController::~OBKFileDialogController()
{
    qCDebug(OBKFileDialogControllerLog) << this;
}

QStringList OBKFileDialogController::getFiles(const QString &directoryPath, const QStringList &nameFilters)
{
    qCDebug(OBKFileDialogControllerLog) << "getFiles" << directoryPath << nameFilters;

    const QDir dir(directoryPath);
    // An empty filter list matches every file, and a folder that does not exist gives an empty
    // list.
    const QStringList files = dir.entryList(nameFilters, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        qCDebug(OBKFileDialogControllerLog) << "getFiles found" << file;
    }
    return files;
}

// With the filters *.plan and *.json, "survey" becomes "survey.plan", while "survey.json" stays as
// it is because any listed extension will do. Without filters the name is never changed. Nothing
// here checks that the folder or the file exists.
QString OBKFileDialogController::fullyQualifiedFilename(const QString &directoryPath, const QString &filename,
                                                        const QStringList &nameFilters)
{
    QString firstExtension;
    bool complete = nameFilters.isEmpty();
    for (const QString &filter : nameFilters) {
        if (filter.startsWith(QLatin1String("*."))) {
            const QString extension = filter.mid(2);
            // The filter *.* names no extension, so its star must not be appended to a file name.
            if (extension == QLatin1String("*")) {
                continue;
            }
            if (firstExtension.isEmpty()) {
                firstExtension = extension;
            }
            // Only the extension's text is compared, not the dot before it.
            if (filename.endsWith(extension)) {
                complete = true;
                break;
            }
        } else if (filter != QLatin1String("*")) {
            qCWarning(OBKFileDialogControllerLog) << "unsupported name filter format" << filter;
        }
    }

    const QString name = complete ? filename : QStringLiteral("%1.%2").arg(filename, firstExtension);
    return directoryPath + QLatin1Char('/') + name;
}

bool OBKFileDialogController::fileExists(const QString &filename)
{
    return QFile::exists(filename);
}

// The result of the removal is dropped; a caller that needs the outcome can ask fileExists
// afterwards.
void OBKFileDialogController::deleteFile(const QString &filename)
{
    (void) QFile::remove(filename);
}

namespace {
// Optional, because an armed empty name means Cancel and must differ from not being armed.
std::optional<QString> testNextFile;
} // namespace

void OBKFileDialogController::setTestNextFile(const QString &file)
{
    testNextFile = file;
}

bool OBKFileDialogController::testHookArmed() const
{
    return testNextFile.has_value();
}

QString OBKFileDialogController::takeTestNextFile()
{
    // The name is copied before the reset, and each preset serves one dialog. Unarmed, this gives
    // an empty name too, which looks like Cancel, so testHookArmed has to be asked first.
    const QString file = testNextFile.value_or(QString());
    testNextFile.reset();
    return file;
}

QString OBKFileDialogController::urlToLocalFile(const QUrl &url)
{
    // A URL that is not a local file has no path to extract, so its full text is returned.
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

QString OBKFileDialogController::fullFolderPathToShortMobilePath(const QString &fullFolderPath)
{
    qCWarning(OBKFileDialogControllerLog) << Q_FUNC_INFO << "should only be used in mobile builds";
    return fullFolderPath;
}

void OBKFileDialogController::importFromNativePicker()
{
    qCWarning(OBKFileDialogControllerLog) << Q_FUNC_INFO << "only supported on Android";
}

void OBKFileDialogController::registerQmlType()
{
    // The QML engine calls the factory when the singleton is first needed and owns the object it
    // returns, hence no parent.
    qmlRegisterSingletonType<OBKFileDialogController>(
        "OBK", 1, 0, "OBKFileDialogController", [](QQmlEngine *, QJSEngine *) { return new OBKFileDialogController(); });
}

// Registered when the application object is created, like the other QML types.
static void obkFileDialogControllerRegisterQmlType()
{
    OBKFileDialogController::registerQmlType();
}
Q_COREAPP_STARTUP_FUNCTION(obkFileDialogControllerRegisterQmlType)
