/*
 * Extends CameraSpec with what an imaging pattern needs beyond the sensor and lens: the choice of
 * camera, distance or image density, overlaps, and the resulting footprints. QML reaches it
 * through the properties; editable numbers are exposed as Fact pointers, while brand, model,
 * distance mode and raw footprints are plain members with their own change signals. The spec
 * values and the dirty flag live in the base class, so both halves make up one camera.
 */
#pragma once

#include "MissionManager/CameraSpec.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantList>

class CameraMetaData;
class PlanMasterController;

// The camera of an imaging pattern and what it needs of the images: from the camera and either the
// distance to the surface or the wanted ground resolution (the other is derived) come the image
// footprints and, after overlap, the spacings the pattern flies. The camera is the manual one
// (distance and spacings typed in), a custom one (sensor and lens typed in) or a known one from the
// vehicle's camera list.
class CameraCalc : public CameraSpec
{
    Q_OBJECT
    Q_PROPERTY(QString xlatCustomCameraName READ xlatCustomCameraName CONSTANT)
    Q_PROPERTY(QString xlatManualCameraName READ xlatManualCameraName CONSTANT)
    Q_PROPERTY(bool isManualCamera READ isManualCamera NOTIFY isManualCameraChanged)
    Q_PROPERTY(bool isCustomCamera READ isCustomCamera NOTIFY isCustomCameraChanged)
    Q_PROPERTY(QString cameraBrand READ cameraBrand WRITE setCameraBrand NOTIFY cameraBrandChanged)
    Q_PROPERTY(QString cameraModel READ cameraModel WRITE setCameraModel NOTIFY cameraModelChanged)
    Q_PROPERTY(QStringList cameraBrandList READ cameraBrandList CONSTANT)
    Q_PROPERTY(QStringList cameraModelList READ cameraModelList WRITE setCameraModelList NOTIFY cameraModelListChanged)
    Q_PROPERTY(Fact *valueSetIsDistance READ valueSetIsDistance CONSTANT)
    Q_PROPERTY(Fact *distanceToSurface READ distanceToSurface CONSTANT)
    Q_PROPERTY(Fact *imageDensity READ imageDensity CONSTANT)
    Q_PROPERTY(Fact *frontalOverlap READ frontalOverlap CONSTANT)
    Q_PROPERTY(Fact *sideOverlap READ sideOverlap CONSTANT)
    Q_PROPERTY(Fact *adjustedFootprintSide READ adjustedFootprintSide CONSTANT)
    Q_PROPERTY(Fact *adjustedFootprintFrontal READ adjustedFootprintFrontal CONSTANT)
    Q_PROPERTY(int distanceMode READ distanceMode WRITE setDistanceMode NOTIFY distanceModeChanged)
    Q_PROPERTY(double imageFootprintSide READ imageFootprintSide NOTIFY imageFootprintSideChanged)
    Q_PROPERTY(double imageFootprintFrontal READ imageFootprintFrontal NOTIFY imageFootprintFrontalChanged)

public:
    // These two literals stay the same in every language, while the xlat getters below return
    // their translation. The two can differ, so a name must be compared with the constant or with
    // the translated text according to where it came from.
    static constexpr const char *customCameraName = "Custom Camera";
    static constexpr const char *manualCameraName = "Manual (no camera specs)";

    // CameraSpec has no default constructor, so settingsGroup is needed for the base's facts as
    // well.
    CameraCalc(PlanMasterController *masterController, const QString &settingsGroup, QObject *parent = nullptr);
    ~CameraCalc() override;

    QString xlatCustomCameraName() const { return tr(customCameraName); }
    QString xlatManualCameraName() const { return tr(manualCameraName); }
    bool isManualCamera() const;
    bool isCustomCamera() const;
    QString cameraBrand() const { return _cameraBrand; }
    QString cameraModel() const { return _cameraModel; }
    // The property is CONSTANT and has no change signal, so a QML binding reads the list once. The
    // model list does have a signal and can be replaced at run time.
    QStringList cameraBrandList() const { return _cameraBrandList; }
    QStringList cameraModelList() const { return _cameraModelList; }
    // These getters are defined out of line because turning a SettingsFact pointer into a Fact
    // pointer needs the complete SettingsFact type, which CameraSpec.h only forward declares.
    // cameraName has no Q_PROPERTY, so QML selects through brand and model instead.
    Fact *cameraName() const;
    Fact *valueSetIsDistance() const;
    Fact *distanceToSurface() const;
    Fact *imageDensity() const;
    Fact *frontalOverlap() const;
    Fact *sideOverlap() const;
    Fact *adjustedFootprintSide() const;
    Fact *adjustedFootprintFrontal() const;
    int distanceMode() const { return _distanceMode; }
    double imageFootprintSide() const { return _imageFootprintSide; }
    double imageFootprintFrontal() const { return _imageFootprintFrontal; }

    void setCameraBrand(const QString &brand);
    void setCameraModel(const QString &model);
    void setCameraModelList(const QStringList &models);
    void setDistanceMode(int distanceMode);
    void updateCameraModelList();
    void selectBrandModelForCameraName(const QString &name);
    // The name a loaded camera goes by: a known camera's current name, or the custom camera.
    QString canonicalCameraName(const QString &name) const;

    // CameraSpec has a save and a load too, and neither is virtual. A call through a CameraSpec
    // pointer or reference therefore runs the base version, which handles only the eight spec
    // values.
    void save(QJsonObject &json) const;
    bool load(const QJsonObject &json, bool deprecatedFollowTerrain, QString &errorString, bool forPresets);

signals:
    void isManualCameraChanged();
    void isCustomCameraChanged();
    void cameraBrandChanged();
    void cameraModelChanged();
    void cameraModelListChanged();
    void distanceModeChanged(int altFrame);
    void imageFootprintSideChanged(double imageFootprintSide);
    void imageFootprintFrontalChanged(double imageFootprintFrontal);

private slots:
    void _cameraNameChanged();
    void _recalcTriggerDistance();

private:
    const CameraMetaData *_knownCamera(const QString &canonicalName) const;
    QList<const CameraMetaData *> _knownCameras() const;

    bool _disableRecalc = false;
    QString _cameraBrand;
    QString _cameraModel;
    QStringList _cameraBrandList;
    QStringList _cameraModelList;
    int _distanceMode = 1;
    // Plain numbers rather than settings facts, unlike the adjusted footprints below, so a change
    // reaches QML only through their own signals. Both are 0 until a first calculation.
    double _imageFootprintSide = 0;
    double _imageFootprintFrontal = 0;
    QVariantList _knownCameraList;
    // Separate from the map of the same name in CameraSpec, which is private there and holds the
    // metadata of the spec facts.
    QMap<QString, FactMetaData *> _metaDataMap;
    SettingsFact *_cameraName = nullptr;
    SettingsFact *_valueSetIsDistance = nullptr;
    SettingsFact *_distanceToSurface = nullptr;
    SettingsFact *_imageDensity = nullptr;
    SettingsFact *_frontalOverlap = nullptr;
    SettingsFact *_sideOverlap = nullptr;
    SettingsFact *_adjustedFootprintSide = nullptr;
    SettingsFact *_adjustedFootprintFrontal = nullptr;
};
