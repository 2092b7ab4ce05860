#pragma once

#include <QtCore/QObject>

class Fact;

// Backs the dialog that binds an RC channel to a parameter: the parameter's value and range as
// editable facts, ready once the vehicle has sent the parameter again.
class RCToParamDialogController : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")

    Q_PROPERTY(Fact *tuningFact READ tuningFact WRITE setTuningFact NOTIFY tuningFactChanged)
    Q_PROPERTY(Fact *scale READ scale CONSTANT)
    Q_PROPERTY(Fact *center READ center CONSTANT)
    Q_PROPERTY(Fact *min READ min CONSTANT)
    Q_PROPERTY(Fact *max READ max CONSTANT)
    Q_PROPERTY(bool ready READ ready WRITE setReady NOTIFY readyChanged)

public:
    explicit RCToParamDialogController(QObject *parent = nullptr);

    Fact *tuningFact() const { return _tuningFact; }
    void setTuningFact(Fact *fact);
    Fact *scale() const { return _scaleFact; }
    Fact *center() const { return _centerFact; }
    Fact *min() const { return _minFact; }
    Fact *max() const { return _maxFact; }
    bool ready() const { return _ready; }
    void setReady(bool ready);

signals:
    void tuningFactChanged(Fact *fact);
    void readyChanged(bool ready);

public slots:
    void _parameterUpdated();

private:
    Fact *_tuningFact = nullptr;
    Fact *_scaleFact = nullptr;
    Fact *_centerFact = nullptr;
    Fact *_minFact = nullptr;
    Fact *_maxFact = nullptr;
    bool _ready = false;
};
