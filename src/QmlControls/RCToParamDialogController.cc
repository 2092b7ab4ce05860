/*
 * Prepares editable scale, center, minimum and maximum facts for one tuning parameter. Setting the
 * tuning fact copies its value and range into these facts, listens for its next update and asks
 * the vehicle to send it again; that update then marks the dialog ready. The metadata of the four
 * facts is loaded once and shared between dialogs.
 */
#include "RCToParamDialogController.h"
#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "FactSystem/FactPanelController.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QMap>

OBK_LOGGING_CATEGORY(RCToParamDialogControllerLog, "QMLControls.RCToParamDialogController")

namespace {
// Shared by every dialog; built by the first one.
// Shared by every dialog for the life of the process (never destroyed, so its entries stay reachable).
const QMap<QString, FactMetaData *> &rcToParamMetaDataMap()
{
    // A local static is filled on the first call only, so the JSON file is read once however many
    // dialogs open.
    static const auto *map = new QMap<QString, FactMetaData *>(
        FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/RCToParamDialog.FactMetaData.json"), nullptr));
    return *map;
}
} // namespace

RCToParamDialogController::RCToParamDialogController(QObject *parent)
    : QObject(parent)
    , _scaleFact(new Fact(0, QStringLiteral("Scale"), FactMetaData::valueTypeDouble, this))
    , _centerFact(new Fact(0, QStringLiteral("CenterValue"), FactMetaData::valueTypeDouble, this))
    , _minFact(new Fact(0, QStringLiteral("MinValue"), FactMetaData::valueTypeDouble, this))
    , _maxFact(new Fact(0, QStringLiteral("MaxValue"), FactMetaData::valueTypeDouble, this))
{
    // Scale is set up apart from the other three: setTuningFact later fills center, minimum and
    // maximum but leaves scale alone.
    _scaleFact->setMetaData(rcToParamMetaDataMap().value(_scaleFact->name()), true);
    for (Fact *fact : {_centerFact, _minFact, _maxFact}) {
        fact->setMetaData(rcToParamMetaDataMap().value(fact->name()));
    }
}

void RCToParamDialogController::setTuningFact(Fact *fact)
{
    // Stored and signalled ahead of the null check, so that QML also hears when the fact is
    // cleared.
    _tuningFact = fact;
    emit tuningFactChanged(fact);
    // QML may clear the binding's source before the dialog goes.
    if (!fact) {
        return;
    }

    // These are copies: editing them in the dialog leaves the parameter itself as it is. An
    // integer parameter of 3 becomes a center of 3.0.
    _centerFact->setRawValue(fact->rawValue().toDouble());
    _minFact->setRawValue(fact->rawMin().toDouble());
    _maxFact->setRawValue(fact->rawMax().toDouble());
    (void)connect(fact, &Fact::vehicleUpdated, this, &RCToParamDialogController::_parameterUpdated);

    // The refresh is requested after the connection above is made, so even an immediate answer is
    // noticed. Without a hook or a current vehicle no request goes out.
    const FactPanelController::VehicleSide &side = FactPanelController::vehicleSide();
    if (side.currentVehicle && side.refreshParameter) {
        if (Vehicle *vehicle = side.currentVehicle()) {
            side.refreshParameter(vehicle, -1, fact->name());
        }
    }
}

void RCToParamDialogController::setReady(bool ready)
{
    if (ready != _ready) {
        _ready = ready;
        emit readyChanged(ready);
    }
}

void RCToParamDialogController::_parameterUpdated()
{
    // Signals on each update, even when already ready, whereas setReady signals only a change.
    _ready = true;
    emit readyChanged(true);
}

static void obkRegisterRCToParamDialogControllerQmlType()
{
    qmlRegisterType<RCToParamDialogController>("OBK", 1, 0, "RCToParamDialogController");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterRCToParamDialogControllerQmlType)
