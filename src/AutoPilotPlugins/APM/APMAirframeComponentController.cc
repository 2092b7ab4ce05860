/*
 * Backs the frame page in two ways: it lists the frame classes with their pictures and types, and
 * it loads a frame's parameter file from GitHub. Loading takes two downloads, first a JSON
 * description and then the file it points to, with a loading flag held from the first request
 * until the chain ends. The file's values are compared with the vehicle's and kept as pending
 * changes; nothing is written until applyPendingChanges(). Every way out of the chain has to pass
 * through _finish(), or the page stays in its loading state and refuses the next request.
 */
#include "APMAirframeComponentController.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "FirmwarePlugin/APM/ArduCopterFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduRoverFirmwarePlugin.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Network/OBKFileDownload.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(APMAirframeComponentControllerLog, "AutoPilotPlugins.APMAirframeComponentController")

namespace {

const QString kImagePath = QStringLiteral("/qmlimages/Airframe/%1");
const QString kUnknownPicture = QStringLiteral("AirframeUnknown");

// One row per pair of FRAME_CLASS and FRAME_TYPE values. A frameType of -1 marks a row that offers
// no type to choose. The first row of a class supplies its default type and picture, so the order
// of the table matters.
struct CopterFrame
{
    int frameClass;
    int frameType;
    const char *picture;
};

// The Copter frames with a picture of their own, in the order their types are offered.
constexpr CopterFrame kCopterFrames[] = {
    {1, 1, "QuadRotorX"},           {1, 0, "QuadRotorPlus"},        {1, 2, "QuadRotorWide"},
    {1, 3, "QuadRotorH"},           {1, 4, "QuadRotorVTail"},       {1, 5, "QuadRotorATail"},
    {2, 1, "HexaRotorX"},           {2, 0, "HexaRotorPlus"},        {3, 1, "OctoRotorX"},
    {3, 0, "OctoRotorPlus"},        {3, 2, "AirframeUnknown"},      {3, 3, "AirframeUnknown"},
    {4, 1, "OctoRotorXCoaxial"},    {4, 0, "OctoRotorPlusCoaxial"}, {4, 2, "AirframeUnknown"},
    {4, 3, "AirframeUnknown"},      {5, 10, "Y6B"},                 {5, 11, "AirframeUnknown"},
    {5, -1, "Y6A"},                 {12, 1, "DodecaRotorXCoaxial"}, {12, 0, "DodecaRotorPlusCoaxial"},
    {6, -1, "Helicopter"},          {7, -1, "YPlus"},
};

// Null means that the class has no picture of its own; imageResource() then falls back to the
// unknown airframe.
const char *roverPicture(int frameClass)
{
    switch (frameClass) {
    case 1:
        return "Rover";
    case 2:
        return "Boat";
    default:
        return nullptr;
    }
}

// An environment variable overrides the built-in address. One that is unset, empty or only blanks
// gives the fallback.
QUrl configuredUrl(const char *variable, const QString &fallback)
{
    const QString configured = qEnvironmentVariable(variable).trimmed();
    return QUrl(configured.isEmpty() ? fallback : configured);
}

} // namespace

// Collects everything the page shows for one class. For a copter, class 1 takes type 1 and
// "QuadRotorX" as defaults from its first table row; for a rover, the picture follows from the
// class alone and no types are offered.
APMFrameClass::APMFrameClass(const QString &name, bool copter, int frameClass, Fact *frameTypeFact, QObject *parent)
    : QObject(parent)
    , _name(name)
    , _copter(copter)
    , _frameClass(frameClass)
    , _frameTypeFact(frameTypeFact)
{
    if (frameTypeFact) {
        // The picture depends on the type parameter as well, so a change of that one fact has to
        // announce both properties.
        connect(frameTypeFact, &Fact::rawValueChanged, this, &APMFrameClass::imageResourceChanged);
        connect(frameTypeFact, &Fact::rawValueChanged, this, &APMFrameClass::frameTypeChanged);
    }
    if (copter) {
        bool first = true;
        QList<int> candidates;
        for (const CopterFrame &row : kCopterFrames) {
            if (row.frameClass != frameClass) {
                continue;
            }
            if (first) {
                first = false;
                _defaultFrameType = row.frameType;
                _imageResourceDefault = kImagePath.arg(QLatin1String(row.picture));
            }
            if (row.frameType != -1) {
                candidates.append(row.frameType);
            }
        }
        // No row matched: the class is known to the firmware's parameter but not to the table.
        if (first) {
            _imageResourceDefault = kImagePath.arg(kUnknownPicture + QStringLiteral(".svg"));
        }
        if (frameTypeFact) {
            const QVariantList values = frameTypeFact->enumValues();
            const QStringList strings = frameTypeFact->enumStrings();
            // The outer loop runs over the table so that its order is kept, and a type that the
            // parameter does not list is dropped. For class 2 with listed values 0, 1, 2, the
            // result is 1, 0. Values and names are appended together and stay parallel.
            for (int type : candidates) {
                for (int i = 0; i < values.size() && i < strings.size(); ++i) {
                    if (values.at(i).toInt() == type) {
                        _frameTypeEnumValues.append(type);
                        _frameTypeEnumStrings.append(strings.at(i));
                        break;
                    }
                }
            }
        }
    } else {
        _imageResourceDefault = imageResource();
    }
}

// -1 stands for a missing FRAME_TYPE parameter, not for a value read from the vehicle.
int APMFrameClass::frameType() const
{
    return _frameTypeFact ? _frameTypeFact->rawValue().toInt() : -1;
}

QString APMFrameClass::imageResource() const
{
    const int type = frameType();
    const char *picture = nullptr;
    if (_copter) {
        for (const CopterFrame &row : kCopterFrames) {
            // Without a type parameter the first row of the class is taken. Otherwise class and
            // type must both match: class 1 with type 3 gives "QuadRotorH".
            if (row.frameClass == _frameClass && (type == -1 || row.frameType == type)) {
                picture = row.picture;
                break;
            }
        }
    } else {
        picture = roverPicture(_frameClass);
    }
    return kImagePath.arg(picture ? QLatin1String(picture) : QLatin1String("AirframeUnknown"));
}

APMAirframeComponentController::APMAirframeComponentController(QObject *parent)
    : FactPanelController(parent)
    , _frameClassModel(new QmlObjectListModel(this))
{
    const QString frameClassName = QStringLiteral("FRAME_CLASS");
    const QString frameTypeName = QStringLiteral("FRAME_TYPE");
    if (parameterExists(-1, frameClassName)) {
        _frameClassFact = getParameterFact(-1, frameClassName);
        // Facts belong to the C++ side. Without this, the QML engine could take ownership of a
        // parentless object it is handed and delete it during garbage collection.
        QQmlEngine::setObjectOwnership(_frameClassFact, QQmlEngine::CppOwnership);
    }
    if (parameterExists(-1, frameTypeName)) {
        _frameTypeFact = getParameterFact(-1, frameTypeName);
        QQmlEngine::setObjectOwnership(_frameTypeFact, QQmlEngine::CppOwnership);
    }
    // The early returns here and below leave the model empty, which is the valid state for a
    // vehicle without a frame to choose.
    if (!_frameClassFact || !_vehicle) {
        return;
    }
    const bool copter = qobject_cast<ArduCopterFirmwarePlugin *>(_vehicle->firmwarePlugin()) != nullptr;
    const bool rover = qobject_cast<ArduRoverFirmwarePlugin *>(_vehicle->firmwarePlugin()) != nullptr;
    if (!copter && !rover) {
        return;
    }
    const QStringList strings = _frameClassFact->enumStrings();
    const QVariantList values = _frameClassFact->enumValues();
    // Starts at 1, so the first entry of the parameter's list is not offered. The double bound
    // guards against lists of different length.
    for (int i = 1; i < strings.size() && i < values.size(); ++i) {
        const int value = values.at(i).toInt();
        // Helicopters need a firmware build of their own.
        if (copter && value == 6) {
            continue;
        }
        // The model is also the parent of each entry, so the entries go away with it.
        _frameClassModel->append(new APMFrameClass(strings.at(i), copter, value, _frameTypeFact, _frameClassModel));
    }
}

APMAirframeComponentController::~APMAirframeComponentController()
{
    // Ends a load that is still running. Otherwise the application would keep the wait cursor
    // after the page has closed.
    _setLoading(false);
}

// Gives the page plain text for its confirmation list: the value the vehicle had when the file was
// compared, and the value as the file spells it.
QVariantList APMAirframeComponentController::pendingChanges() const
{
    QVariantList list;
    for (const Change &change : _changes) {
        list.append(QVariantMap{{QStringLiteral("name"), change.name},
                                {QStringLiteral("current"), change.current},
                                {QStringLiteral("value"), change.valueText}});
    }
    return list;
}

QUrl APMAirframeComponentController::apiBaseUrl()
{
    return configuredUrl(apiUrlVariable, QStringLiteral("https://api.github.com"));
}

QUrl APMAirframeComponentController::fileHostUrl()
{
    return configuredUrl(fileHostVariable, QStringLiteral("https://raw.githubusercontent.com"));
}

// Compares scheme, host and port, with the default port filled in, so an address with an explicit
// 443 matches an https host without a port. An address carrying a user name or password is
// refused, as is an empty one.
bool APMAirframeComponentController::onFileHost(const QUrl &url)
{
    const QUrl host = fileHostUrl();
    if (!url.isValid() || !host.isValid() || url.host().isEmpty()) {
        return false;
    }
    const int defaultPort = host.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return url.scheme().compare(host.scheme(), Qt::CaseInsensitive) == 0
           && url.host().compare(host.host(), Qt::CaseInsensitive) == 0 && url.port(defaultPort) == host.port(defaultPort)
           && url.userInfo().isEmpty();
}

// Reads rows of the form "NAME,value" and ignores further columns: "ABC,0.5,x" gives "ABC" and
// "0.5". Blank rows and rows starting with # are skipped, and trimming removes the carriage return
// of Windows line ends. One bad row refuses the whole file and empties the list, so no half-read
// file reaches the caller. Both pointers must be valid.
bool APMAirframeComponentController::parseParamFile(const QByteArray &contents, QList<FileLine> *lines, QString *error)
{
    lines->clear();
    const QList<QByteArray> rows = contents.split('\n');
    for (int i = 0; i < rows.size(); ++i) {
        const QString line = QString::fromUtf8(rows.at(i)).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList parts = line.split(QLatin1Char(','), Qt::KeepEmptyParts);
        // A row without a comma or without a name fails here, while an empty value passes and is
        // left to the conversion later. The message counts rows from 1, including skipped ones.
        if (parts.size() < 2 || parts.first().trimmed().isEmpty()) {
            *error = tr("Line %1 holds no parameter name and value: %2").arg(i + 1).arg(line.left(80));
            lines->clear();
            return false;
        }
        lines->append({parts.at(0).trimmed(), parts.at(1).trimmed()});
    }
    return true;
}

void APMAirframeComponentController::_setLoading(bool loading)
{
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore. Ignoring
    // calls that change nothing keeps the two paired.
    if (loading == _loading) {
        return;
    }
    _loading = loading;
    // Cursors exist only in a GUI application; under a plain QCoreApplication just the flag and
    // the signal change.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (loading) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        } else {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    emit loadingChanged();
}

void APMAirframeComponentController::_finish()
{
    _setLoading(false);
}

// An empty result means that the load has already been ended here, so callers just return. A
// failed download shows a message only if it came with an error text; a file that cannot be opened
// is only logged.
std::optional<QByteArray> APMAirframeComponentController::_downloadedBytes(bool success, const QString &localFile,
                                                                          const QString &errorMsg, const QString &failedText,
                                                                          const char *what)
{
    if (!success) {
        if (!errorMsg.isEmpty()) {
            showAppMessage(failedText.arg(errorMsg));
        }
        _finish();
        return std::nullopt;
    }
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(APMAirframeComponentControllerLog) << "Unable to open" << what << localFile << file.errorString();
        _finish();
        return std::nullopt;
    }
    const QByteArray contents = file.readAll();
    file.close();
    // The downloaded copy is temporary and no longer needed once its bytes are in memory.
    QFile::remove(localFile);
    return contents;
}

// Starts one step of the chain and calls the given method when it is over. If it returns false,
// the caller has to end the load itself.
bool APMAirframeComponentController::_startDownload(const QString &url,
                                                     void (APMAirframeComponentController::*done)(bool, const QString &, const QString &),
                                                     const QString &startFailedText)
{
    auto *download = new OBKFileDownload(this);
    // Shared by both lambdas, which outlive this function; a local variable would be gone by the
    // time they run.
    auto tooLarge = std::make_shared<bool>(false);
    connect(download, &OBKFileDownload::downloadProgress, download, [download, tooLarge](qlonglong received, qlonglong) {
        // Stops an oversized transfer while it is running. The flag is set before cancel(), so the
        // finished handler sees it even if cancelling ends the download at once.
        if (received > kMaxDownloadBytes && !*tooLarge) {
            *tooLarge = true;
            download->cancel();
        }
    });
    connect(download, &OBKFileDownload::finished, download, &QObject::deleteLater);
    // With this object as the context, the handler is dropped when the controller is destroyed
    // during a download.
    connect(download, &OBKFileDownload::finished, this, [this, done, tooLarge](bool success, const QString &localFile, const QString &errorMsg) {
        // Checks the stored file as well, since the progress signals alone need not have reported
        // its final size.
        const bool fits = success && QFileInfo(localFile).size() <= kMaxDownloadBytes;
        if (*tooLarge || (success && !fits)) {
            (this->*done)(false, localFile, tr("the answer is larger than 1 MiB"));
            return;
        }
        (this->*done)(success, localFile, errorMsg);
    });
    OBKNetworkHelper::RequestConfig config;
    config.cacheEnabled = false;
    // The file itself must come from the file host: no redirect away from it.
    config.allowRedirects = done == &APMAirframeComponentController::_githubJsonDownloadComplete;
    if (done == &APMAirframeComponentController::_githubJsonDownloadComplete) {
        config.accept = QStringLiteral("application/vnd.github+json");
    }
    // No answer will come from a download that did not start, so it is deleted here instead of by
    // the finished handler.
    if (!download->start(url, config)) {
        showAppMessage(startFailedText.arg(download->errorString()));
        download->deleteLater();
        return false;
    }
    return true;
}

void APMAirframeComponentController::loadParameters(const QString &paramFile)
{
    if (_loading) {
        return;
    }
    // Changes from an earlier file must not remain open for confirmation while another one loads.
    discardPendingChanges();
    _setLoading(true);
    QString base = apiBaseUrl().toString();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    // arg() binds to the path alone, so a percent sign in a configured base address is left
    // untouched.
    const QString url = base + QStringLiteral("/repos/ArduPilot/ardupilot/contents/Tools/Frame_params/%1?ref=master").arg(paramFile);
    qCDebug(APMAirframeComponentControllerLog) << "frame parameter file" << url;
    if (!_startDownload(url, &APMAirframeComponentController::_githubJsonDownloadComplete,
                        tr("Param file github json download failed to start: %1"))) {
        _finish();
    }
}

void APMAirframeComponentController::_githubJsonDownloadComplete(bool success, const QString &localFile, const QString &errorMsg)
{
    const std::optional<QByteArray> contents =
        _downloadedBytes(success, localFile, errorMsg, tr("Param file github json download failed: %1"), "github json file");
    if (!contents) {
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*contents, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(APMAirframeComponentControllerLog) << "Unable to open json document" << localFile << parseError.errorString();
        _finish();
        return;
    }
    // A document that is not an object, or has no such field, gives an empty address, which the
    // host check then refuses.
    const QString downloadUrl = document.object().value(QStringLiteral("download_url")).toString();
    // The address comes from the downloaded JSON, so it is checked before it is used. Together
    // with the ban on redirects in _startDownload(), this keeps the second download on the
    // configured host.
    if (!onFileHost(QUrl(downloadUrl))) {
        showAppMessage(tr("Param file download refused: %1 is not on %2").arg(downloadUrl.left(200), fileHostUrl().toString()));
        _finish();
        return;
    }
    if (!_startDownload(downloadUrl, &APMAirframeComponentController::_paramFileDownloadComplete,
                        tr("Param file download failed to start: %1"))) {
        _finish();
    }
}

// Turns the file into a list of real differences. Parameters the vehicle lacks are skipped, values
// that do not convert are skipped and logged, and equal values are left out. If the vehicle has 1
// and the file says 2, the entry records both. Without a vehicle every line is skipped and the
// list stays empty.
void APMAirframeComponentController::_paramFileDownloadComplete(bool success, const QString &localFile, const QString &errorMsg)
{
    const std::optional<QByteArray> contents =
        _downloadedBytes(success, localFile, errorMsg, tr("Param file download failed: %1"), "downloaded parameter file");
    if (!contents) {
        return;
    }
    QList<FileLine> lines;
    QString error;
    if (!parseParamFile(*contents, &lines, &error)) {
        showAppMessage(tr("Param file refused: %1").arg(error));
        _finish();
        return;
    }
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;
    QList<Change> changes;
    for (const FileLine &line : lines) {
        if (!manager || !manager->parameterExists(-1, line.name)) {
            continue;
        }
        Fact *fact = manager->getParameter(-1, line.name);
        QVariant typed;
        QString conversionError;
        if (!fact->metaData() || !fact->metaData()->convertAndValidateRaw(line.value, false, typed, conversionError)) {
            qCWarning(APMAirframeComponentControllerLog) << "value not taken" << line.name << line.value << conversionError;
            continue;
        }
        // Compares the converted value, not the text, so a different spelling of the same number
        // is no change.
        if (typed == fact->rawValue()) {
            continue;
        }
        changes.append({fact, line.name, fact->rawValueString(), line.value, typed});
    }
    // The loading state ends before the results are announced, so the page is usable again when it
    // asks for confirmation.
    _finish();
    if (changes.isEmpty()) {
        // Nothing to confirm: the vehicle's own values stand; read them all again.
        _refreshAll();
        return;
    }
    _changes = changes;
    emit pendingChangesChanged();
}

// Takes a copy and clears the list before the first write, so code that reacts to the signal or to
// a changed fact finds nothing pending and cannot apply the same changes twice. Values are written
// in file order, so for a name listed twice the later line wins. Afterwards all parameters are
// read back from the vehicle.
void APMAirframeComponentController::applyPendingChanges()
{
    const QList<Change> changes = _changes;
    _changes.clear();
    emit pendingChangesChanged();
    for (const Change &change : changes) {
        // An entry whose fact is null is passed over, and the others are still written.
        if (change.fact) {
            change.fact->setRawValue(change.value);
        }
    }
    _refreshAll();
}

// Signals only if there was something to drop, so loadParameters() can call it every time.
void APMAirframeComponentController::discardPendingChanges()
{
    if (_changes.isEmpty()) {
        return;
    }
    _changes.clear();
    emit pendingChangesChanged();
}

void APMAirframeComponentController::_refreshAll()
{
    if (_vehicle && _vehicle->parameterManager()) {
        _vehicle->parameterManager()->refreshAllParameters(0);
    }
}

static void obkRegisterAPMAirframeComponentControllerQmlTypes()
{
    qmlRegisterType<APMAirframeComponentController>("OBK", 1, 0, "APMAirframeComponentController");
    // QML may name the type and read its properties, but instances come only from the controller's
    // model.
    qmlRegisterUncreatableType<APMFrameClass>("OBK", 1, 0, "APMFrameClass", QStringLiteral("Made by the frame page's controller"));
}
// Runs the registration while the application object is being constructed, so the types are known
// before any QML that imports them is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterAPMAirframeComponentControllerQmlTypes)
