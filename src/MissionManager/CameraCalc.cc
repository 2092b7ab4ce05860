/*
 * Works out the spacing between camera images from the camera's dimensions, the distance to the
 * surface, the image density and the overlaps. The camera name fact drives the rest: a change of
 * name copies in a known camera's dimensions and then recalculates. Distance and density are
 * derived from each other, and _valueSetIsDistance decides which one is the input. The shared flag
 * _disableRecalc keeps the facts written here from starting further recalculations, and load()
 * uses it to preserve stored values. Brand and model are a second view of the name and have to be
 * brought in line after a load.
 */
#include "CameraCalc.h"

#include "Camera/CameraMetaData.h"
#include "FactSystem/FactMetaData.h"
#include "FactSystem/SettingsFact.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/PlanMasterController.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonObject>

OBK_LOGGING_CATEGORY(CameraCalcLog, "Plan.CameraCalc")

namespace {

// The names passed to _newFacts() are also the JSON keys used by save() and load(), so changing
// one changes the stored format as well.
constexpr const char *calcVersionKey = "version";
constexpr const char *calcCameraNameName = "CameraName";
constexpr const char *calcValueSetIsDistanceName = "ValueSetIsDistance";
constexpr const char *calcDistanceToSurfaceName = "DistanceToSurface";
constexpr const char *calcImageDensityName = "ImageDensity";
constexpr const char *calcFrontalOverlapName = "FrontalOverlap";
constexpr const char *calcSideOverlapName = "SideOverlap";
constexpr const char *calcAdjustedFootprintSideName = "AdjustedFootprintSide";
constexpr const char *calcAdjustedFootprintFrontalName = "AdjustedFootprintFrontal";
constexpr const char *calcDistanceModeKey = "DistanceMode";
// This key and the next one are read only while load() upgrades older sections; save() here writes
// neither.
constexpr const char *calcDistanceToSurfaceRelativeKey = "DistanceToSurfaceRelative";
constexpr const char *calcCameraSpecTypeKey = "CameraSpecType";

QString calcLatin(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

CameraCalc::CameraCalc(PlanMasterController *masterController, const QString &settingsGroup, QObject *parent)
    : CameraSpec(settingsGroup, parent)
    , _metaDataMap(FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/CameraCalc.FactMetaData.json"), this))
{
    // Without a master controller or mission controller the mode starts as relative, and without a
    // vehicle the known camera list stays empty, which leaves the manual and custom entries.
    const MissionController *missionController = masterController ? masterController->missionController() : nullptr;
    _distanceMode = missionController ? missionController->globalAltitudeFrameDefault()
                                      : MissionController::AltitudeFrameRelative;
    if (masterController && masterController->controllerVehicle()) {
        _knownCameraList = masterController->controllerVehicle()->staticCameraList();
    }

    // The facts have to exist before the connections and the first _cameraNameChanged() call
    // below, which use them without a null check.
    _newFacts(_metaDataMap, settingsGroup,
              {{&_cameraName, calcCameraNameName},
               {&_valueSetIsDistance, calcValueSetIsDistanceName},
               {&_distanceToSurface, calcDistanceToSurfaceName},
               {&_imageDensity, calcImageDensityName},
               {&_frontalOverlap, calcFrontalOverlapName},
               {&_sideOverlap, calcSideOverlapName},
               {&_adjustedFootprintSide, calcAdjustedFootprintSideName},
               {&_adjustedFootprintFrontal, calcAdjustedFootprintFrontalName}});

    for (Fact *fact : {static_cast<Fact *>(_valueSetIsDistance), static_cast<Fact *>(_distanceToSurface),
                       static_cast<Fact *>(_imageDensity), static_cast<Fact *>(_frontalOverlap),
                       static_cast<Fact *>(_sideOverlap), static_cast<Fact *>(_adjustedFootprintSide),
                       static_cast<Fact *>(_adjustedFootprintFrontal), static_cast<Fact *>(_cameraName)}) {
        (void) connect(fact, &Fact::valueChanged, this, &CameraCalc::_setDirty);
    }
    (void) connect(this, &CameraCalc::distanceModeChanged, this, &CameraCalc::_setDirty);
    (void) connect(_cameraName, &Fact::valueChanged, this, &CameraCalc::_cameraNameChanged);
    (void) connect(_cameraName, &Fact::valueChanged, this, &CameraCalc::isManualCameraChanged);
    (void) connect(_cameraName, &Fact::valueChanged, this, &CameraCalc::isCustomCameraChanged);
    // These are the inputs of the calculation. The adjusted footprints are left out because they
    // are its results, and _valueSetIsDistance is left out too, so switching it takes effect at
    // the next recalculation.
    for (Fact *fact : {static_cast<Fact *>(_distanceToSurface), static_cast<Fact *>(_imageDensity),
                       static_cast<Fact *>(_frontalOverlap), static_cast<Fact *>(_sideOverlap), sensorWidth(),
                       sensorHeight(), imageWidth(), imageHeight(), focalLength(), landscape()}) {
        (void) connect(fact, &Fact::rawValueChanged, this, &CameraCalc::_recalcTriggerDistance);
    }

    // Manual and custom come first, in translated form, because setCameraBrand() compares the
    // chosen brand with these same texts. Each known brand follows once, in the order of the
    // camera list.
    _cameraBrandList = {xlatManualCameraName(), xlatCustomCameraName()};
    for (const CameraMetaData *camera : _knownCameras()) {
        if (!_cameraBrandList.contains(camera->brand)) {
            _cameraBrandList.append(camera->brand);
        }
    }

    // Called by hand because the name already had its starting value before the handler was
    // connected. The brand and model are selected afterwards, since the handler may have replaced
    // an unknown name with the custom camera.
    _cameraNameChanged();
    selectBrandModelForCameraName(_cameraName->rawValue().toString());
    // Has to stay last: the steps above write facts that are connected to _setDirty.
    setDirty(false);
}

CameraCalc::~CameraCalc() = default;

Fact *CameraCalc::cameraName() const { return _cameraName; }
Fact *CameraCalc::valueSetIsDistance() const { return _valueSetIsDistance; }
Fact *CameraCalc::distanceToSurface() const { return _distanceToSurface; }
Fact *CameraCalc::imageDensity() const { return _imageDensity; }
Fact *CameraCalc::frontalOverlap() const { return _frontalOverlap; }
Fact *CameraCalc::sideOverlap() const { return _sideOverlap; }
Fact *CameraCalc::adjustedFootprintSide() const { return _adjustedFootprintSide; }
Fact *CameraCalc::adjustedFootprintFrontal() const { return _adjustedFootprintFrontal; }

// Compares with the untranslated text, which is what the name fact holds; the translated text
// serves only for brand selection and for names read from a file.
bool CameraCalc::isManualCamera() const
{
    return _cameraName->rawValue().toString() == calcLatin(manualCameraName);
}

bool CameraCalc::isCustomCamera() const
{
    return _cameraName->rawValue().toString() == calcLatin(customCameraName);
}

// Unpacks the variant list and skips entries that hold no camera pointer, so callers can use every
// returned pointer without checking it.
QList<const CameraMetaData *> CameraCalc::_knownCameras() const
{
    QList<const CameraMetaData *> cameras;
    for (const QVariant &entry : _knownCameraList) {
        if (const auto *camera = entry.value<CameraMetaData *>()) {
            cameras.append(camera);
        }
    }
    return cameras;
}

// Matches the canonical name exactly and returns null when no camera has it; the manual and custom
// names are handled by the callers before they get here.
const CameraMetaData *CameraCalc::_knownCamera(const QString &canonicalName) const
{
    for (const CameraMetaData *camera : _knownCameras()) {
        if (camera->canonicalName == canonicalName) {
            return camera;
        }
    }
    return nullptr;
}

// The signal also marks the object dirty, so setting the same mode again has to stay silent.
void CameraCalc::setDistanceMode(int distanceMode)
{
    if (distanceMode != _distanceMode) {
        _distanceMode = distanceMode;
        emit distanceModeChanged(distanceMode);
    }
}

// Brings the camera values in line with a new name. It does nothing while _disableRecalc is set,
// which lets load() change the name without overwriting the camera values stored in a plan.
void CameraCalc::_cameraNameChanged()
{
    if (_disableRecalc) {
        return;
    }
    const QString name = _cameraName->rawValue().toString();
    if (isManualCamera() || isCustomCamera()) {
        fixedOrientation()->setRawValue(false);
        minTriggerInterval()->setRawValue(0);
        // The manual camera has no density calculation, so the distance is the only value that can
        // be the one set by the user.
        if (isManualCamera() && !_valueSetIsDistance->rawValue().toBool()) {
            _valueSetIsDistance->setRawValue(true);
        }
    } else {
        const CameraMetaData *camera = _knownCamera(name);
        // A name that is neither manual, custom nor known becomes the custom camera. The nested
        // call has finished the work by the time setRawValue() returns, hence the plain return.
        if (!camera) {
            // Runs this handler again for the custom camera.
            _cameraName->setRawValue(calcLatin(customCameraName));
            return;
        }
        // Each of these writes would otherwise start a recalculation with a mix of old and new
        // camera values. The flag is released before the single recalculation below.
        _disableRecalc = true;
        sensorWidth()->setRawValue(camera->sensorWidth);
        sensorHeight()->setRawValue(camera->sensorHeight);
        imageWidth()->setRawValue(camera->imageWidth);
        imageHeight()->setRawValue(camera->imageHeight);
        focalLength()->setRawValue(camera->focalLength);
        landscape()->setRawValue(camera->landscape);
        fixedOrientation()->setRawValue(camera->fixedOrientation);
        minTriggerInterval()->setRawValue(camera->minTriggerInterval);
        _disableRecalc = false;
    }
    _recalcTriggerDistance();
    // Only the manual camera may hold an absolute distance.
    if (!isManualCamera() && _distanceMode == MissionController::AltitudeFrameAbsolute) {
        setDistanceMode(MissionController::AltitudeFrameRelative);
    }
}

// Derives density from distance or distance from density, then the image footprint and the spacing
// left after overlap. The manual camera is skipped, so its spacings stay as entered. The flag is
// needed because the distance and density written here are themselves inputs connected to this
// method.
void CameraCalc::_recalcTriggerDistance()
{
    if (_disableRecalc || isManualCamera()) {
        return;
    }
    _disableRecalc = true;
    const double focal = focalLength()->rawValue().toDouble();
    const double sensorW = sensorWidth()->rawValue().toDouble();
    const double sensorH = sensorHeight()->rawValue().toDouble();
    const double imageW = imageWidth()->rawValue().toDouble();
    const double imageH = imageHeight()->rawValue().toDouble();
    double density = _imageDensity->rawValue().toDouble();
    // The camera dimensions serve as divisors below, so a zero or negative value ends the
    // calculation with the earlier results kept. The flag has to be released on this path as well.
    if (focal <= 0 || sensorW <= 0 || sensorH <= 0 || imageW <= 0 || imageH <= 0 || density <= 0) {
        _disableRecalc = false;
        return;
    }
    if (_valueSetIsDistance->rawValue().toBool()) {
        // With distance 50, sensor width 10, image width 4000 and focal length 10, the density is
        // 50 * 10 * 100 / (4000 * 10) = 1.25. The other branch is the inverse: 1.25 * 4000 * 10 /
        // (10 * 100) = 50.
        _imageDensity->setRawValue(_distanceToSurface->rawValue().toDouble() * sensorW * 100.0 / (imageW * focal));
    } else {
        _distanceToSurface->setRawValue(density * imageW * focal / (sensorW * 100.0));
    }
    // Read again because the first branch has just replaced it.
    density = _imageDensity->rawValue().toDouble();
    const bool isLandscape = landscape()->rawValue().toBool();
    // In landscape the image width lies across the track, otherwise the height does. Density 1.25
    // with an image of 4000 by 3000 in landscape gives a side footprint of 50 and a frontal one of
    // 37.5.
    _imageFootprintSide = density * (isLandscape ? imageW : imageH) / 100.0;
    _imageFootprintFrontal = density * (isLandscape ? imageH : imageW) / 100.0;
    // The overlap is a percentage taken off the footprint: a side overlap of 70 on a footprint of
    // 50 leaves a spacing of 30 / 100 * 50 = 15.
    _adjustedFootprintSide->setRawValue((100.0 - _sideOverlap->rawValue().toDouble()) / 100.0 * _imageFootprintSide);
    _adjustedFootprintFrontal->setRawValue((100.0 - _frontalOverlap->rawValue().toDouble()) / 100.0
                                           * _imageFootprintFrontal);
    emit imageFootprintSideChanged(_imageFootprintSide);
    emit imageFootprintFrontalChanged(_imageFootprintFrontal);
    _disableRecalc = false;
}

// Selects the first known camera of the brand, or the manual or custom camera. Brand, model and
// model list are updated before the name fact is written, because that write starts the camera
// change and the recalculation.
void CameraCalc::setCameraBrand(const QString &brand)
{
    if (brand == _cameraBrand) {
        return;
    }
    QString newCameraName = brand;
    _cameraBrand = brand;
    _cameraModel.clear();
    if (brand != xlatManualCameraName() && brand != xlatCustomCameraName()) {
        for (const CameraMetaData *camera : _knownCameras()) {
            if (camera->brand == brand) {
                newCameraName = camera->canonicalName;
                _cameraModel = camera->model;
                break;
            }
        }
    } else {
        // The name fact holds the untranslated texts.
        newCameraName = brand == xlatManualCameraName() ? calcLatin(manualCameraName) : calcLatin(customCameraName);
    }
    emit cameraBrandChanged();
    emit cameraModelChanged();
    updateCameraModelList();
    _cameraName->setRawValue(newCameraName);
}

// Looks for the model within the current brand only, so the brand has to be set first. When
// nothing matches, the camera name stays as it was.
void CameraCalc::setCameraModel(const QString &model)
{
    if (model == _cameraModel) {
        return;
    }
    _cameraModel = model;
    emit cameraModelChanged();
    for (const CameraMetaData *camera : _knownCameras()) {
        if (camera->brand == _cameraBrand && camera->model == _cameraModel) {
            _cameraName->setRawValue(camera->canonicalName);
            break;
        }
    }
}

void CameraCalc::setCameraModelList(const QStringList &models)
{
    if (models != _cameraModelList) {
        _cameraModelList = models;
        emit cameraModelListChanged();
    }
}

// The list ends up empty when no known camera carries the current brand, as with the manual and
// custom entries. The signal is sent even if the content is the same.
void CameraCalc::updateCameraModelList()
{
    _cameraModelList.clear();
    for (const CameraMetaData *camera : _knownCameras()) {
        if (camera->brand == _cameraBrand) {
            _cameraModelList.append(camera->model);
        }
    }
    emit cameraModelListChanged();
}

// Goes the opposite way to setCameraBrand(): it derives brand and model from a name and does not
// write the name fact, so it starts no recalculation.
void CameraCalc::selectBrandModelForCameraName(const QString &name)
{
    _cameraBrand = name;
    _cameraModel.clear();
    _cameraModelList.clear();
    if (name != calcLatin(manualCameraName) && name != calcLatin(customCameraName)) {
        if (const CameraMetaData *camera = _knownCamera(name)) {
            _cameraBrand = camera->brand;
            _cameraModel = camera->model;
        }
    }
    emit cameraBrandChanged();
    emit cameraModelChanged();
    updateCameraModelList();
}

// Turns a name from a file into the form the name fact holds. Canonical, translated and deprecated
// translated names are accepted; anything else becomes the custom camera.
QString CameraCalc::canonicalCameraName(const QString &name) const
{
    if (name == calcLatin(customCameraName) || name == calcLatin(manualCameraName)) {
        return name;
    }
    if (name == xlatCustomCameraName()) {
        return calcLatin(customCameraName);
    }
    if (name == xlatManualCameraName()) {
        return calcLatin(manualCameraName);
    }
    for (const CameraMetaData *camera : _knownCameras()) {
        if (camera->canonicalName == name || camera->deprecatedTranslatedName == name) {
            return camera->canonicalName;
        }
    }
    return calcLatin(customCameraName);
}

void CameraCalc::save(QJsonObject &json) const
{
    json.insert(calcLatin(calcVersionKey), 2);
    json.insert(calcLatin(calcAdjustedFootprintSideName), _adjustedFootprintSide->rawValue().toDouble());
    json.insert(calcLatin(calcAdjustedFootprintFrontalName), _adjustedFootprintFrontal->rawValue().toDouble());
    json.insert(calcLatin(calcDistanceToSurfaceName), _distanceToSurface->rawValue().toDouble());
    json.insert(calcLatin(calcDistanceModeKey), _distanceMode);
    json.insert(calcLatin(calcCameraNameName), _cameraName->rawValue().toString());
    // A manual camera has only its spacings, distance and mode to store. load() relies on the same
    // split and requires the keys below for other cameras only.
    if (!isManualCamera()) {
        CameraSpec::save(json);
        json.insert(calcLatin(calcValueSetIsDistanceName), _valueSetIsDistance->rawValue().toBool());
        json.insert(calcLatin(calcImageDensityName), _imageDensity->rawValue().toDouble());
        json.insert(calcLatin(calcFrontalOverlapName), _frontalOverlap->rawValue().toDouble());
        json.insert(calcLatin(calcSideOverlapName), _sideOverlap->rawValue().toDouble());
    }
}

// Upgrades a copy of the section to version 2, validates it, then writes the facts. A missing
// version counts as 0, so such a section passes through both upgrade steps.
bool CameraCalc::load(const QJsonObject &json, bool deprecatedFollowTerrain, QString &errorString, bool forPresets)
{
    QJsonObject v2 = json;
    const int version = v2.value(calcLatin(calcVersionKey)).toInt(0);
    if (version != 0 && version != 1 && version != 2) {
        errorString = tr("CameraCalc section version %1 not supported").arg(version);
        return false;
    }
    // Version 0 told manual (0 or absent) and custom (1) apart by a number. For other numbers the
    // camera name already in the section is kept.
    if (version == 0) {
        const QJsonValue specType = v2.value(calcLatin(calcCameraSpecTypeKey));
        if (specType.isUndefined() || specType.toInt() == 0) {
            v2.insert(calcLatin(calcCameraNameName), calcLatin(manualCameraName));
        } else if (specType.toInt() == 1) {
            v2.insert(calcLatin(calcCameraNameName), calcLatin(customCameraName));
        }
        v2.remove(calcLatin(calcCameraSpecTypeKey));
    }
    // Terrain following takes priority over the relative flag, and a section with neither becomes
    // absolute.
    if (version < 2) {
        int mode = MissionController::AltitudeFrameAbsolute;
        if (deprecatedFollowTerrain) {
            mode = MissionController::AltitudeFrameCalcAboveTerrain;
        } else if (v2.value(calcLatin(calcDistanceToSurfaceRelativeKey)).toBool(false)) {
            mode = MissionController::AltitudeFrameRelative;
        }
        v2.insert(calcLatin(calcDistanceModeKey), mode);
        v2.remove(calcLatin(calcDistanceToSurfaceRelativeKey));
    }

    const QList<JsonParsing::KeyValidateInfo> keys = {
        {calcCameraNameName, QJsonValue::String, true},
        {calcAdjustedFootprintSideName, QJsonValue::Double, true},
        {calcAdjustedFootprintFrontalName, QJsonValue::Double, true},
        {calcDistanceToSurfaceName, QJsonValue::Double, true},
        {calcDistanceModeKey, QJsonValue::Double, true},
    };
    // Runs before any fact is written, so a failure here leaves the current values untouched.
    if (!JsonParsing::validateKeys(v2, keys, errorString)) {
        return false;
    }

    // A plan keeps its stored spacings; a preset's camera recomputes them.
    _disableRecalc = !forPresets;
    _cameraName->setRawValue(canonicalCameraName(v2.value(calcLatin(calcCameraNameName)).toString()));
    setDistanceMode(v2.value(calcLatin(calcDistanceModeKey)).toInt());
    _adjustedFootprintSide->setRawValue(v2.value(calcLatin(calcAdjustedFootprintSideName)).toDouble());
    _adjustedFootprintFrontal->setRawValue(v2.value(calcLatin(calcAdjustedFootprintFrontalName)).toDouble());
    _distanceToSurface->setRawValue(v2.value(calcLatin(calcDistanceToSurfaceName)).toDouble());

    // The manual section has no further keys to read. The flag is cleared before returning, or
    // later edits would no longer recalculate.
    if (isManualCamera()) {
        _disableRecalc = false;
        selectBrandModelForCameraName(_cameraName->rawValue().toString());
        return true;
    }

    const QList<JsonParsing::KeyValidateInfo> cameraKeys = {
        {calcValueSetIsDistanceName, QJsonValue::Bool, true},
        {calcImageDensityName, QJsonValue::Double, true},
        {calcFrontalOverlapName, QJsonValue::Double, true},
        {calcSideOverlapName, QJsonValue::Double, true},
    };
    // A failure from here on returns false with the name, mode, spacings and distance already
    // replaced.
    bool ok = JsonParsing::validateKeys(v2, cameraKeys, errorString);
    if (ok) {
        // Written before the overlaps and the density because in a preset each of those writes may
        // recalculate, and the direction has to be the loaded one by then.
        _valueSetIsDistance->setRawValue(v2.value(calcLatin(calcValueSetIsDistanceName)).toBool());
        _frontalOverlap->setRawValue(v2.value(calcLatin(calcFrontalOverlapName)).toDouble());
        _sideOverlap->setRawValue(v2.value(calcLatin(calcSideOverlapName)).toDouble());
        _imageDensity->setRawValue(v2.value(calcLatin(calcImageDensityName)).toDouble());
        ok = CameraSpec::load(v2, errorString);
    }
    // Cleared on failure too, so that recalculation works again whatever the result.
    _disableRecalc = false;
    if (ok) {
        selectBrandModelForCameraName(_cameraName->rawValue().toString());
    }
    return ok;
}
