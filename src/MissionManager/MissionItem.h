#pragma once

#include "FactSystem/Fact.h"

#include <QtCore/QObject>

#include <array>
#include <memory>

class QGeoCoordinate;
class QJsonObject;

// One raw mission item as the vehicle knows it: command, frame, seven parameters, autocontinue,
// its place in the mission and the vehicle's current-item flag. Editable items attach metadata to
// the values' facts and put them into editing lists; the facts are made on the first request, from
// then on they hold the values. Patterns expand into thousands of items that are only sent or
// saved, and ten facts each would cost more than the rest of the expansion.
class MissionItem : public QObject
{
    Q_OBJECT

public:
    // What fieldChanged names: the command, the frame, autocontinue, then the parameters in order.
    enum Field { FieldCommand, FieldFrame, FieldAutoContinue, FieldParam1 };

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
    Fact *commandFact();
    Fact *frameFact();
    Fact *autoContinueFact();
    Fact *param1Fact() { return paramFact(1); }
    Fact *param2Fact() { return paramFact(2); }
    Fact *param3Fact() { return paramFact(3); }
    Fact *param4Fact() { return paramFact(4); }
    Fact *param5Fact() { return paramFact(5); }
    Fact *param6Fact() { return paramFact(6); }
    Fact *param7Fact() { return paramFact(7); }
    // Parameters by number, 1 to 7; null (and nothing set) for any other number.
    Fact *paramFact(int param);
    void setParam(int param, double value);

    // The plan file's "SimpleItem" object.
    void save(QJsonObject &json) const;
    // Also reads the two older layouts (separate "param1".."param4" keys, a "coordinate" array).
    bool load(const QJsonObject &json, int sequenceNumber, QString &errorString);

signals:
    // A value changed, through its setter or through its fact: one signal for an owner that follows
    // them all, without making the facts. The parameters are FieldParam1 + (param - 1).
    void fieldChanged(int field);
    void isCurrentItemChanged(bool isCurrentItem);
    void sequenceNumberChanged(int sequenceNumber);
    void specifiedFlightSpeedChanged(double flightSpeed);
    void specifiedGimbalYawChanged(double gimbalYaw);
    void specifiedGimbalPitchChanged(double gimbalPitch);

private:
    struct Facts;

    Facts &_facts();
    double _param(int index) const;
    void _setParam(int index, double value);
    template <typename T>
    bool _store(Fact *fact, T &plain, T value);
    void _param1Changed();
    void _param2Changed();
    void _param3Changed();

    int _sequenceNumber = 0;
    int _doJumpId = -1;
    bool _isCurrentItem = false;
    // Items read from files or made by hand name their coordinate facts for geography, items from
    // the vehicle and copies for any frame; only the former announce a gimbal pitch from param1.
    bool _geographicNames = false;
    // Which parameters were ever written: an unwritten one's fact starts as the integer 0.
    unsigned _writtenParams = 0;

    // The values until the facts are made.
    int _command = 0;
    int _frame = 0;
    bool _autoContinue = false;
    std::array<double, 7> _params{};
    std::unique_ptr<Facts> _factStore;
};

