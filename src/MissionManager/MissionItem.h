#pragma once

#include "FactSystem/Fact.h"

#include <QtCore/QObject>

class QGeoCoordinate;
class QJsonObject;

// One raw mission item as the vehicle knows it: command, frame, seven parameters, autocontinue,
// its place in the mission and the vehicle's current-item flag. Every value lives in a fact so
// that editable items can attach metadata to it and put it into editing lists.
class MissionItem : public QObject
{
    Q_OBJECT

public:
    explicit MissionItem(QObject *parent = nullptr);
    MissionItem(int sequenceNumber, int command, int frame, double param1, double param2, double param3,
                double param4, double param5, double param6, double param7, bool autoContinue, bool isCurrentItem,
                QObject *parent = nullptr);
    MissionItem(const MissionItem &other, QObject *parent = nullptr);
    ~MissionItem() override;

    int command() const;
    int frame() const;
    bool autoContinue() const;
    double param1() const;
    double param2() const;
    double param3() const;
    double param4() const;
    double param5() const;
    double param6() const;
    double param7() const;
    int sequenceNumber() const { return _sequenceNumber; }
    int doJumpId() const { return _doJumpId; }
    bool isCurrentItem() const { return _isCurrentItem; }

    // Invalid when param5 or param6 is NaN.
    QGeoCoordinate coordinate() const;
    // NaN when the item does not command a flight speed or a gimbal angle.
    double specifiedFlightSpeed() const;
    double specifiedGimbalYaw() const;
    double specifiedGimbalPitch() const;

    void setCommand(int command);
    void setFrame(int frame);
    void setAutoContinue(bool autoContinue);
    void setParam1(double value);
    void setParam2(double value);
    void setParam3(double value);
    void setParam4(double value);
    void setParam5(double value);
    void setParam6(double value);
    void setParam7(double value);
    void setSequenceNumber(int sequenceNumber);
    void setIsCurrentItem(bool isCurrentItem);

    // Owners that edit the item attach metadata to these and put them into editing lists.
    Fact *commandFact() { return &_commandFact; }
    Fact *frameFact() { return &_frameFact; }
    Fact *autoContinueFact() { return &_autoContinueFact; }
    Fact *param1Fact() { return &_param1Fact; }
    Fact *param2Fact() { return &_param2Fact; }
    Fact *param3Fact() { return &_param3Fact; }
    Fact *param4Fact() { return &_param4Fact; }
    Fact *param5Fact() { return &_param5Fact; }
    Fact *param6Fact() { return &_param6Fact; }
    Fact *param7Fact() { return &_param7Fact; }
    // Parameters by number, 1 to 7; null (and nothing set) for any other number.
    Fact *paramFact(int param);
    void setParam(int param, double value);

    // The plan file's "SimpleItem" object.
    void save(QJsonObject &json) const;
    // Also reads the two older layouts (separate "param1".."param4" keys, a "coordinate" array).
    bool load(const QJsonObject &json, int sequenceNumber, QString &errorString);

signals:
    void isCurrentItemChanged(bool isCurrentItem);
    void sequenceNumberChanged(int sequenceNumber);
    void specifiedFlightSpeedChanged(double flightSpeed);
    void specifiedGimbalYawChanged(double gimbalYaw);
    void specifiedGimbalPitchChanged(double gimbalPitch);

private slots:
    void _param1Changed(const QVariant &value);
    void _param2Changed(const QVariant &value);
    void _param3Changed(const QVariant &value);

private:
    void _setParam(Fact &fact, double value);
    void _resetCommandAndFrame();

    int _sequenceNumber = 0;
    int _doJumpId = -1;
    bool _isCurrentItem = false;

    Fact _autoContinueFact;
    Fact _commandFact;
    Fact _frameFact;
    Fact _param1Fact;
    Fact _param2Fact;
    Fact _param3Fact;
    Fact _param4Fact;
    Fact _param5Fact;
    Fact _param6Fact;
    Fact _param7Fact;
};
