#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtGui/QColor>

#include <QtCore/QPointer>

class Fact;
class FactGroup;
class FactValueGrid;

Q_MOC_INCLUDE("FactSystem/Fact.h")

// One cell of an instrument-value grid: the fact it shows, named by group and
// fact, with its icon, text and units flag, and the thresholds ("ranges") that
// map the fact's raw value onto a colour, an opacity or an icon. Bucket 0 holds
// the values at or below the first threshold, the last bucket those above all.
class InstrumentValueData : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList factGroupNames READ factGroupNames NOTIFY factGroupNamesChanged)
    Q_PROPERTY(QStringList factValueNames READ factValueNames NOTIFY factValueNamesChanged)
    Q_PROPERTY(QString factGroupName READ factGroupName NOTIFY factGroupNameChanged)
    Q_PROPERTY(QString factName READ factName NOTIFY factNameChanged)
    Q_PROPERTY(Fact *fact READ fact NOTIFY factChanged)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool showUnits READ showUnits WRITE setShowUnits NOTIFY showUnitsChanged)
    Q_PROPERTY(QStringList rangeTypeNames READ rangeTypeNames CONSTANT)
    Q_PROPERTY(RangeType rangeType READ rangeType WRITE setRangeType NOTIFY rangeTypeChanged)
    Q_PROPERTY(QVariantList rangeValues READ rangeValues WRITE setRangeValues NOTIFY rangeValuesChanged)
    Q_PROPERTY(QVariantList rangeColors READ rangeColors WRITE setRangeColors NOTIFY rangeColorsChanged)
    Q_PROPERTY(QVariantList rangeIcons READ rangeIcons WRITE setRangeIcons NOTIFY rangeIconsChanged)
    Q_PROPERTY(QVariantList rangeOpacities READ rangeOpacities WRITE setRangeOpacities NOTIFY rangeOpacitiesChanged)
    Q_PROPERTY(QColor currentColor READ currentColor WRITE setCurrentColor NOTIFY currentColorChanged)
    Q_PROPERTY(double currentOpacity READ currentOpacity WRITE setCurrentOpacity NOTIFY currentOpacityChanged)
    Q_PROPERTY(QString currentIcon READ currentIcon WRITE setCurrentIcon NOTIFY currentIconChanged)

public:
    enum RangeType {
        NoRangeInfo = 0,
        ColorRange = 1,
        OpacityRange = 2,
        IconSelectRange = 3,
    };
    Q_ENUM(RangeType)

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
    // "Vehicle" first, then the vehicle's groups, each with a capital first letter.
    QStringList factGroupNames() const;
    // The facts of the named group, capitalised the same way; empty for an unknown group.
    QStringList factValueNames() const;
    // Stores both names and binds.
    Q_INVOKABLE void setFact(const QString &factGroupName, const QString &factName);
    // Unbinds and clears the label; the group name stays.
    Q_INVOKABLE void clearFact();

    Q_INVOKABLE bool isValidColor(const QColor &color) const { return color.isValid(); }
    Q_INVOKABLE QColor invalidColor() const { return QColor(); }
    // One more threshold above the last, with an entry for the active range type.
    Q_INVOKABLE void addRangeValue();
    // Merges the bucket above the threshold into the one below; the last
    // threshold is never removed.
    Q_INVOKABLE void removeRangeValue(int index);

    QStringList rangeTypeNames() const { return _rangeTypeNames; }
    RangeType rangeType() const { return _rangeType; }
    void setRangeType(RangeType rangeType);
    QVariantList rangeValues() const { return _rangeValues; }
    void setRangeValues(const QVariantList &values);
    QVariantList rangeColors() const { return _rangeColors; }
    void setRangeColors(const QVariantList &colors);
    QVariantList rangeIcons() const { return _rangeIcons; }
    void setRangeIcons(const QVariantList &icons);
    QVariantList rangeOpacities() const { return _rangeOpacities; }
    void setRangeOpacities(const QVariantList &opacities);
    QColor currentColor() const { return _currentColor; }
    void setCurrentColor(const QColor &color);
    double currentOpacity() const { return _currentOpacity; }
    void setCurrentOpacity(double opacity);
    QString currentIcon() const { return _currentIcon; }
    void setCurrentIcon(const QString &icon);

    int _rangeIndexForValue(double value) const;

    QString icon() const { return _icon; }
    void setIcon(const QString &icon);
    QString text() const { return _text; }
    void setText(const QString &text);
    bool showUnits() const { return _showUnits; }
    void setShowUnits(bool showUnits);

signals:
    void factChanged(Fact *fact);
    void factNameChanged(const QString &factName);
    void factGroupNameChanged(const QString &factGroupName);
    void textChanged(const QString &text);
    void showUnitsChanged(bool showUnits);
    void iconChanged(const QString &icon);
    void factGroupNamesChanged();
    void factValueNamesChanged();
    void rangeTypeChanged(RangeType rangeType);
    void rangeValuesChanged(const QVariantList &rangeValues);
    void rangeColorsChanged(const QVariantList &rangeColors);
    void rangeIconsChanged(const QVariantList &rangeIcons);
    void rangeOpacitiesChanged(const QVariantList &rangeOpacities);
    void currentColorChanged(const QColor &currentColor);
    void currentOpacityChanged(double currentOpacity);
    void currentIconChanged(const QString &currentIcon);

private slots:
    // A group the vehicle adds later (a second battery) binds a cell waiting for it.
    void _lookForMissingFact();
    void _resetRangeInfo();
    void _updateRanges();

private:
    FactGroup *_resolveGroup() const;
    void _appendRangeEntry();
    void _emitRangeLists();
    // The entry of the list at the fact's bucket; invalid when there is no
    // fact or the list is too short for the bucket (lists from stored settings
    // or QML may not match the thresholds).
    QVariant _entryForFact(const QVariantList &entries) const;
    FactValueGrid *const _grid;
    // Fixed at construction: a grid rebuilds its cells for another vehicle.
    QPointer<FactGroup> _vehicle;
    QString _factGroupName;
    QString _factName;
    Fact *_fact = nullptr;
    QString _icon;
    QString _text;
    bool _showUnits = true;
    RangeType _rangeType = NoRangeInfo;
    QStringList _rangeTypeNames;
    QVariantList _rangeValues;
    QVariantList _rangeColors;
    QVariantList _rangeIcons;
    QVariantList _rangeOpacities;
    QColor _currentColor;
    double _currentOpacity = 1.0;
    QString _currentIcon;
};
