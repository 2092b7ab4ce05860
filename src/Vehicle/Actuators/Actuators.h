/*
 * Exposes a vehicle's actuator setup to QML through properties, signals and invokable calls. Setup
 * takes two steps: load() receives the metadata document, and init() parses it when the parameters
 * are there to resolve against. From then on parameter changes lead back into parametersChanged(),
 * and the change signals tell QML which properties to read again. Visibility is not cached:
 * showUi() evaluates its condition on each call.
 */
#pragma once

#include "Condition.h"
#include "MixerDefs.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QSizeF>

class Fact;
class MotorAssignment;
class QmlObjectListModel;
class Vehicle;

namespace ActuatorOutputs {
class ActuatorOutput;
}
namespace ActuatorTesting {
class ActuatorTest;
}
namespace Mixer {
class Mixers;
}

// The code moc generates needs the complete type behind each of these pointer properties. Naming
// the headers here supplies them to that code alone, so the forward declarations above are enough
// for everyone who includes this header. A new property pointing to a forward-declared class needs
// its own line here.
Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE("Vehicle/Actuators/ActuatorOutput.h")
Q_MOC_INCLUDE("Vehicle/Actuators/ActuatorTest.h")
Q_MOC_INCLUDE("Vehicle/Actuators/Mixers.h")

OBK_DECLARE_LOGGING_CATEGORY(ActuatorsLog)

// The actuator configuration of one vehicle, from the metadata the vehicle delivers: its output
// groups and channels, the geometry tables, the test sliders, the configuration actions and the
// geometry image; kept in step with the vehicle's parameters.
class Actuators : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *actuatorOutputs READ actuatorOutputs NOTIFY actuatorOutputsChanged)
    Q_PROPERTY(QmlObjectListModel *actuatorActions READ actuatorActions NOTIFY actuatorActionsChanged)
    Q_PROPERTY(bool isMultirotor READ isMultirotor CONSTANT)
    Q_PROPERTY(bool imageRefreshFlag READ imageRefreshFlag NOTIFY imageRefreshFlagChanged)
    Q_PROPERTY(bool hasUnsetRequiredFunctions READ hasUnsetRequiredFunctions NOTIFY hasUnsetRequiredFunctionsChanged)
    Q_PROPERTY(bool motorAssignmentActive READ motorAssignmentActive NOTIFY motorAssignmentActiveChanged)
    Q_PROPERTY(bool motorAssignmentEnabled READ motorAssignmentEnabled NOTIFY motorAssignmentEnabledChanged)
    Q_PROPERTY(QString motorAssignmentMessage READ motorAssignmentMessage NOTIFY motorAssignmentMessageChanged)
    Q_PROPERTY(ActuatorTesting::ActuatorTest *actuatorTest READ actuatorTest CONSTANT)
    Q_PROPERTY(Mixer::Mixers *mixer READ mixer CONSTANT)
    Q_PROPERTY(ActuatorOutputs::ActuatorOutput *selectedActuatorOutput READ selectedActuatorOutput NOTIFY selectedActuatorOutputChanged)

public:
    Actuators(QObject *parent, Vehicle *vehicle);
    ~Actuators() override;

    // A null document: the file could not be read. Parsed later, by init().
    void load(const QString &path, const QJsonDocument &document);
    // Parses the stored document once the parameters are known; at most one parse succeeds.
    void init();

    bool initialized() const { return _initialized; }
    QString initError() const { return _initError; }
    // Reads the parameter's present value each time. No signal announces a change, so a caller has
    // to ask again after parameters change.
    bool showUi() const { return _showUiCondition.evaluate(); }

    QmlObjectListModel *actuatorOutputs() const { return _actuatorOutputs; }
    QmlObjectListModel *actuatorActions() const { return _actuatorActions; }
    bool isMultirotor() const;
    bool imageRefreshFlag() const { return _imageRefreshFlag; }
    bool hasUnsetRequiredFunctions() const { return _hasUnsetRequiredFunctions; }
    bool motorAssignmentActive() const;
    // A stored flag, unlike motorAssignmentActive() and motorAssignmentMessage(), which are worked
    // out outside this header and have no field of their own here.
    bool motorAssignmentEnabled() const { return _motorAssignmentEnabled; }
    QString motorAssignmentMessage() const;
    // This property and mixer are declared CONSTANT, so QML is never told of a new pointer.
    // Changes must therefore happen inside the object pointed to, not by replacing it.
    ActuatorTesting::ActuatorTest *actuatorTest() const { return _actuatorTest; }
    Mixer::Mixers *mixer() const { return _mixer; }
    ActuatorOutputs::ActuatorOutput *selectedActuatorOutput() const;
    MotorAssignment *motorAssignment() const { return _motorAssignment; }

    // The click position means something only relative to the size at which the image is
    // displayed, so both are passed together.
    Q_INVOKABLE void imageClicked(QSizeF displaySize, float x, float y);
    Q_INVOKABLE void selectActuatorOutput(int index);
    Q_INVOKABLE bool initMotorAssignment();
    Q_INVOKABLE void startMotorAssignment();
    Q_INVOKABLE void spinCurrentMotor();
    Q_INVOKABLE void abortMotorAssignment();

    Fact *getFact(const QString &name);
    void subscribeFact(Fact *fact);
    void highlightActuators(bool highlight);

signals:
    void actuatorOutputsChanged();
    void selectedActuatorOutputChanged();
    void imageRefreshFlagChanged();
    void hasUnsetRequiredFunctionsChanged();
    void motorAssignmentActiveChanged();
    void motorAssignmentEnabledChanged();
    void motorAssignmentMessageChanged();
    void actuatorActionsChanged();

public slots:
    // A direct call does not go through the once-per-turn scheduling of
    // _scheduleParametersChanged().
    void parametersChanged();
    void updateGeometryImage();

private:
    // Parameter changes rerun parametersChanged once per event-loop turn, however many arrive.
    void _scheduleParametersChanged();
    bool _parseJson(const QJsonDocument &document);
    void _parseOutputs(const QJsonArray &outputs);
    // Hands back a definition by value, so parsing a group is separate from putting it to use.
    Mixer::ActuatorGroupDef _parseGeometryGroup(const QJsonObject &object);
    void _updateFunctionMetadata();
    void _updateActuatorActions();

    // A set, so a fact that several metadata entries refer to is recorded only once.
    QSet<Fact *> _subscribedFacts;
    // Kept from load() until init(), since the metadata can arrive before the parameters are
    // known.
    QJsonDocument _metadataDocument;
    bool _initialized = false;
    QString _initError;
    // Stored as a condition and not as a bool, so that the answer can follow the parameter.
    Condition _showUiCondition;
    QmlObjectListModel *_actuatorOutputs = nullptr;
    QmlObjectListModel *_actuatorActions = nullptr;
    ActuatorTesting::ActuatorTest *_actuatorTest = nullptr;
    Mixer::Mixers *_mixer = nullptr;
    MotorAssignment *_motorAssignment = nullptr;
    bool _motorAssignmentEnabled = false;
    bool _hasUnsetRequiredFunctions = false;
    bool _imageRefreshFlag = false;
    // The selection is held as a position, starting at the first output, not as a pointer.
    int _selectedOutputIndex = 0;
    Vehicle *_vehicle = nullptr;
    // One label per key: inserting the same key again replaces the earlier label.
    QHash<int, QString> _usedMixerLabels;
    // Marks a run as already queued. With three changes in one event-loop turn, the first queues
    // the run and the other two find the flag set, so parametersChanged() runs once.
    bool _parametersChangedPending = false;
};
