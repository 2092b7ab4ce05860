#pragma once

#include "FactSystem/FactPanelController.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Fact;
class QmlObjectListModel;

OBK_DECLARE_LOGGING_CATEGORY(APMAirframeComponentControllerLog)

// One frame class of the frame page: its frame types and pictures.
class APMFrameClass : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the frame page's controller")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(int frameClass READ frameClass CONSTANT)
    Q_PROPERTY(int frameType READ frameType NOTIFY frameTypeChanged)
    Q_PROPERTY(QStringList frameTypeEnumStrings READ frameTypeEnumStrings CONSTANT)
    Q_PROPERTY(QVariantList frameTypeEnumValues READ frameTypeEnumValues CONSTANT)
    Q_PROPERTY(int defaultFrameType READ defaultFrameType CONSTANT)
    Q_PROPERTY(QString imageResource READ imageResource NOTIFY imageResourceChanged)
    Q_PROPERTY(QString imageResourceDefault READ imageResourceDefault CONSTANT)
    Q_PROPERTY(bool frameTypeSupported READ frameTypeSupported CONSTANT)

public:
    APMFrameClass(const QString &name, bool copter, int frameClass, Fact *frameTypeFact, QObject *parent = nullptr);

    QString name() const { return _name; }
    int frameClass() const { return _frameClass; }
    int frameType() const;
    QStringList frameTypeEnumStrings() const { return _frameTypeEnumStrings; }
    QVariantList frameTypeEnumValues() const { return _frameTypeEnumValues; }
    int defaultFrameType() const { return _defaultFrameType; }
    QString imageResource() const;
    QString imageResourceDefault() const { return _imageResourceDefault; }
    bool frameTypeSupported() const { return _defaultFrameType != -1; }

signals:
    void imageResourceChanged();
    void frameTypeChanged();

private:
    const QString _name;
    const bool _copter;
    const int _frameClass;
    QPointer<Fact> _frameTypeFact;
    QStringList _frameTypeEnumStrings;
    QVariantList _frameTypeEnumValues;
    int _defaultFrameType = -1;
    QString _imageResourceDefault;
};

// The frame pages' controller: the frame classes a Copter or Rover offers, and the frame
// parameter files the autopilot project publishes. A downloaded file is only listed as changes
// (current and new value); nothing is written until the operator applies them.
class APMAirframeComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
    Q_PROPERTY(QmlObjectListModel *frameClassModel READ frameClassModel CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // One map per change: "name", "current" and "value" texts.
    Q_PROPERTY(QVariantList pendingChanges READ pendingChanges NOTIFY pendingChangesChanged)

public:
    explicit APMAirframeComponentController(QObject *parent = nullptr);
    ~APMAirframeComponentController() override;

    // Largest answer taken from either server.
    static constexpr qint64 kMaxDownloadBytes = 1024 * 1024;
    static constexpr const char *apiUrlVariable = "OBK_FRAME_PARAMS_API_URL";
    static constexpr const char *fileHostVariable = "OBK_FRAME_PARAMS_FILE_HOST";

    QmlObjectListModel *frameClassModel() const { return _frameClassModel; }
    bool loading() const { return _loading; }
    QVariantList pendingChanges() const;

    // Downloads the named file of the frame parameter folder (a sub-folder may lead it) and lists
    // what it would change.
    Q_INVOKABLE void loadParameters(const QString &paramFile);
    // Writes the listed changes, then asks the vehicle for every parameter again.
    Q_INVOKABLE void applyPendingChanges();
    Q_INVOKABLE void discardPendingChanges();

    // The API base and file host: from the environment, else the public servers.
    static QUrl apiBaseUrl();
    static QUrl fileHostUrl();
    // Whether `url` lies on the file host's scheme, host and port.
    static bool onFileHost(const QUrl &url);

    struct FileLine
    {
        QString name;
        QString value;
    };
    // The name/value lines of a frame parameter file; false with *error when a line that is not a
    // comment holds no comma or no name.
    static bool parseParamFile(const QByteArray &contents, QList<FileLine> *lines, QString *error);

public slots:
    void _githubJsonDownloadComplete(bool success, const QString &localFile, const QString &errorMsg);
    void _paramFileDownloadComplete(bool success, const QString &localFile, const QString &errorMsg);

signals:
    void loadingChanged();
    void pendingChangesChanged();

private:
    struct Change
    {
        QPointer<Fact> fact;
        QString name;
        QString current;
        QString valueText;
        QVariant value;
    };

    bool _startDownload(const QString &url, void (APMAirframeComponentController::*done)(bool, const QString &, const QString &),
                        const QString &startFailedText);
    // A finished download's bytes, the file removed; on failure the operator is told (failedText
    // with the error) and the load ends.
    std::optional<QByteArray> _downloadedBytes(bool success, const QString &localFile, const QString &errorMsg,
                                               const QString &failedText, const char *what);
    void _setLoading(bool loading);
    void _finish();
    void _refreshAll();

    Fact *_frameClassFact = nullptr;
    Fact *_frameTypeFact = nullptr;
    QmlObjectListModel *_frameClassModel = nullptr;
    QList<Change> _changes;
    bool _loading = false;
};
