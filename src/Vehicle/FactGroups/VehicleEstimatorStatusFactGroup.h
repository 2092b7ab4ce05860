/*
 * Exposes the estimator's health to QML as a set of Facts: booleans for the solution flags and
 * floats for the test ratios and accuracies. Each property is CONSTANT because the Fact pointer
 * stays the same for the life of the group; a change of value is signalled by the Fact itself, so
 * bindings belong on the Fact's value and not on the property. Incoming MAVLink messages reach the
 * group through the handleMessage override.
 */
#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"

// Estimator solution flags and innovation test ratios.
class VehicleEstimatorStatusFactGroup : public FactGroup
{
    Q_OBJECT
    Q_PROPERTY(Fact *goodAttitudeEstimate READ goodAttitudeEstimate CONSTANT)
    Q_PROPERTY(Fact *goodHorizVelEstimate READ goodHorizVelEstimate CONSTANT)
    Q_PROPERTY(Fact *goodVertVelEstimate READ goodVertVelEstimate CONSTANT)
    Q_PROPERTY(Fact *goodHorizPosRelEstimate READ goodHorizPosRelEstimate CONSTANT)
    Q_PROPERTY(Fact *goodHorizPosAbsEstimate READ goodHorizPosAbsEstimate CONSTANT)
    Q_PROPERTY(Fact *goodVertPosAbsEstimate READ goodVertPosAbsEstimate CONSTANT)
    Q_PROPERTY(Fact *goodVertPosAGLEstimate READ goodVertPosAGLEstimate CONSTANT)
    Q_PROPERTY(Fact *goodConstPosModeEstimate READ goodConstPosModeEstimate CONSTANT)
    Q_PROPERTY(Fact *goodPredHorizPosRelEstimate READ goodPredHorizPosRelEstimate CONSTANT)
    Q_PROPERTY(Fact *goodPredHorizPosAbsEstimate READ goodPredHorizPosAbsEstimate CONSTANT)
    Q_PROPERTY(Fact *gpsGlitch READ gpsGlitch CONSTANT)
    Q_PROPERTY(Fact *accelError READ accelError CONSTANT)
    Q_PROPERTY(Fact *velRatio READ velRatio CONSTANT)
    Q_PROPERTY(Fact *horizPosRatio READ horizPosRatio CONSTANT)
    Q_PROPERTY(Fact *vertPosRatio READ vertPosRatio CONSTANT)
    Q_PROPERTY(Fact *magRatio READ magRatio CONSTANT)
    Q_PROPERTY(Fact *haglRatio READ haglRatio CONSTANT)
    Q_PROPERTY(Fact *tasRatio READ tasRatio CONSTANT)
    Q_PROPERTY(Fact *horizPosAccuracy READ horizPosAccuracy CONSTANT)
    Q_PROPERTY(Fact *vertPosAccuracy READ vertPosAccuracy CONSTANT)

public:
    // With a null parent no QObject owns the group, so the creator has to manage its lifetime.
    explicit VehicleEstimatorStatusFactGroup(QObject *parent = nullptr);

    // The accessors return the address of a member, so the pointer is never null, but it dangles
    // once the group is destroyed. Callers must not delete it.
    Fact *goodAttitudeEstimate() { return &_goodAttitudeEsimateFact; }
    Fact *goodHorizVelEstimate() { return &_goodHorizVelEstimateFact; }
    Fact *goodVertVelEstimate() { return &_goodVertVelEstimateFact; }
    Fact *goodHorizPosRelEstimate() { return &_goodHorizPosRelEstimateFact; }
    Fact *goodHorizPosAbsEstimate() { return &_goodHorizPosAbsEstimateFact; }
    Fact *goodVertPosAbsEstimate() { return &_goodVertPosAbsEstimateFact; }
    Fact *goodVertPosAGLEstimate() { return &_goodVertPosAGLEstimateFact; }
    Fact *goodConstPosModeEstimate() { return &_goodConstPosModeEstimateFact; }
    Fact *goodPredHorizPosRelEstimate() { return &_goodPredHorizPosRelEstimateFact; }
    Fact *goodPredHorizPosAbsEstimate() { return &_goodPredHorizPosAbsEstimateFact; }
    // This flag and accelError report a problem when true, the reverse of the good... flags, where
    // true is the healthy state. Code that combines the flags has to invert these two.
    Fact *gpsGlitch() { return &_gpsGlitchFact; }
    Fact *accelError() { return &_accelErrorFact; }
    // An innovation test ratio compares the innovation with its allowed limit, so values below 1
    // pass: 0.4 is well inside the limit and 1.2 is a rejected measurement.
    Fact *velRatio() { return &_velRatioFact; }
    Fact *horizPosRatio() { return &_horizPosRatioFact; }
    Fact *vertPosRatio() { return &_vertPosRatioFact; }
    Fact *magRatio() { return &_magRatioFact; }
    Fact *haglRatio() { return &_haglRatioFact; }
    Fact *tasRatio() { return &_tasRatioFact; }
    // The two accuracies are distances, not ratios, so the limit of 1 that applies to the test
    // ratios has no meaning for them.
    Fact *horizPosAccuracy() { return &_horizPosAccuracyFact; }
    Fact *vertPosAccuracy() { return &_vertPosAccuracyFact; }

    void handleMessage(Vehicle *vehicle, const mavlink_message_t &message) override;

private:
    // Hands out pointers to members, so the list must not outlive the group.
    QList<Fact *> _flagFacts();

    // Name and value type are fixed here at construction. The name string is separate from the C++
    // accessor and the QML property, and the compiler does not tie them together, so a rename has
    // to be done in each place.
    Fact _goodAttitudeEsimateFact{0, QStringLiteral("goodAttitudeEsimate"), FactMetaData::valueTypeBool};
    Fact _goodHorizVelEstimateFact{0, QStringLiteral("goodHorizVelEstimate"), FactMetaData::valueTypeBool};
    Fact _goodVertVelEstimateFact{0, QStringLiteral("goodVertVelEstimate"), FactMetaData::valueTypeBool};
    Fact _goodHorizPosRelEstimateFact{0, QStringLiteral("goodHorizPosRelEstimate"), FactMetaData::valueTypeBool};
    Fact _goodHorizPosAbsEstimateFact{0, QStringLiteral("goodHorizPosAbsEstimate"), FactMetaData::valueTypeBool};
    Fact _goodVertPosAbsEstimateFact{0, QStringLiteral("goodVertPosAbsEstimate"), FactMetaData::valueTypeBool};
    Fact _goodVertPosAGLEstimateFact{0, QStringLiteral("goodVertPosAGLEstimate"), FactMetaData::valueTypeBool};
    Fact _goodConstPosModeEstimateFact{0, QStringLiteral("goodConstPosModeEstimate"), FactMetaData::valueTypeBool};
    Fact _goodPredHorizPosRelEstimateFact{0, QStringLiteral("goodPredHorizPosRelEstimate"), FactMetaData::valueTypeBool};
    Fact _goodPredHorizPosAbsEstimateFact{0, QStringLiteral("goodPredHorizPosAbsEstimate"), FactMetaData::valueTypeBool};
    Fact _gpsGlitchFact{0, QStringLiteral("gpsGlitch"), FactMetaData::valueTypeBool};
    Fact _accelErrorFact{0, QStringLiteral("accelError"), FactMetaData::valueTypeBool};
    // From here on the Facts hold floats, since a ratio carries a margin that a boolean would
    // lose.
    Fact _velRatioFact{0, QStringLiteral("velRatio"), FactMetaData::valueTypeFloat};
    Fact _horizPosRatioFact{0, QStringLiteral("horizPosRatio"), FactMetaData::valueTypeFloat};
    Fact _vertPosRatioFact{0, QStringLiteral("vertPosRatio"), FactMetaData::valueTypeFloat};
    Fact _magRatioFact{0, QStringLiteral("magRatio"), FactMetaData::valueTypeFloat};
    Fact _haglRatioFact{0, QStringLiteral("haglRatio"), FactMetaData::valueTypeFloat};
    Fact _tasRatioFact{0, QStringLiteral("tasRatio"), FactMetaData::valueTypeFloat};
    Fact _horizPosAccuracyFact{0, QStringLiteral("horizPosAccuracy"), FactMetaData::valueTypeFloat};
    Fact _vertPosAccuracyFact{0, QStringLiteral("vertPosAccuracy"), FactMetaData::valueTypeFloat};
};
