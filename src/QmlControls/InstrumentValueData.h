#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class Fact;
class FactValueGrid;

Q_MOC_INCLUDE("FactSystem/Fact.h")

// Stand-in for one cell of an instrument-value grid: the fact it shows, named
// by group and fact, with its icon, text and units flag.
class InstrumentValueData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString factGroupName READ factGroupName NOTIFY factChanged)
    Q_PROPERTY(QString factName READ factName NOTIFY factChanged)
    Q_PROPERTY(Fact *fact READ fact NOTIFY factChanged)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool showUnits READ showUnits WRITE setShowUnits NOTIFY showUnitsChanged)

public:
    static constexpr const char *vehicleFactGroupName = "Vehicle";

    InstrumentValueData(FactValueGrid *grid, QObject *parent);
    ~InstrumentValueData() override;

    // The names are only stored; _bindFact() looks them up.
    QString factGroupName() const { return _factGroupName; }
    void setFactGroupName(const QString &name) { _factGroupName = name; }
    QString factName() const { return _factName; }
    void setFactName(const QString &name) { _factName = name; }
    // Binds the named fact of the grid's vehicle: "Vehicle" is the vehicle's own
    // facts, any other group one of its telemetry groups. Null when not found.
    // Gives the fact's short description, empty without a fact.
    QString _bindFact();
    Fact *fact() const { return _fact; }

    QString icon() const { return _icon; }
    void setIcon(const QString &icon);
    QString text() const { return _text; }
    void setText(const QString &text);
    bool showUnits() const { return _showUnits; }
    void setShowUnits(bool showUnits);

signals:
    void factChanged(Fact *fact);
    void iconChanged(const QString &icon);
    void textChanged(const QString &text);
    void showUnitsChanged(bool showUnits);

private:
    FactValueGrid *const _grid;
    QString _factGroupName;
    QString _factName;
    Fact *_fact = nullptr;
    QString _icon;
    QString _text;
    bool _showUnits = true;
};
