#pragma once

#include <QtCore/QObject>
#include <QtGui/QColor>

// The two colours of text drawn straight over the map: light text with a dark
// outline over dark (satellite) imagery, dark text with a light outline otherwise.
class OBKMapPalette : public QObject
{
    Q_OBJECT

    Q_PROPERTY(bool lightColors READ lightColors WRITE setLightColors NOTIFY paletteChanged)
    Q_PROPERTY(QColor text READ text NOTIFY paletteChanged)
    Q_PROPERTY(QColor textOutline READ textOutline NOTIFY paletteChanged)

public:
    explicit OBKMapPalette(QObject *parent = nullptr);
    ~OBKMapPalette() override;

    bool lightColors() const { return _lightColors; }
    void setLightColors(bool lightColors);

    QColor text() const;
    QColor textOutline() const;

    // Makes OBKMapPalette creatable from QML in the module "OBK".
    static void registerQmlType();

signals:
    void paletteChanged();
    void lightColorsChanged(bool lightColors);

private:
    bool _lightColors = false;
};
