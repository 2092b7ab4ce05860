/*
 * Answers which parts of the Fly view are shown, through virtual getters that QML reads as
 * properties. The three guided-bar switches have change signals, so an override whose answer
 * varies must emit the matching one; the other three are constant and must keep one answer for the
 * life of the object.
 */
#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class OBKOptions;

// The Fly view's switches; every one is on in the base.
class OBKFlyViewOptions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Fly view options are made by the core plug-in")
    Q_PROPERTY(bool showMultiVehicleList READ showMultiVehicleList CONSTANT)
    Q_PROPERTY(bool showInstrumentPanel READ showInstrumentPanel CONSTANT)
    Q_PROPERTY(bool showMapScale READ showMapScale CONSTANT)
    Q_PROPERTY(bool guidedBarShowEmergencyStop READ guidedBarShowEmergencyStop NOTIFY guidedBarShowEmergencyStopChanged)
    Q_PROPERTY(bool guidedBarShowOrbit READ guidedBarShowOrbit NOTIFY guidedBarShowOrbitChanged)
    Q_PROPERTY(bool guidedBarShowROI READ guidedBarShowROI NOTIFY guidedBarShowROIChanged)

public:
    // OBKOptions calls this while its own constructor is still running, so the pointer may be
    // stored here but not used.
    explicit OBKFlyViewOptions(OBKOptions *options);
    ~OBKFlyViewOptions() override;

    // Neither a property nor invokable, so it serves C++ callers and not QML.
    OBKOptions *options() const { return _options; }

    virtual bool showMultiVehicleList() const { return true; }
    virtual bool showMapScale() const { return true; }
    virtual bool showInstrumentPanel() const { return true; }
    virtual bool guidedBarShowEmergencyStop() const { return true; }
    virtual bool guidedBarShowOrbit() const { return true; }
    virtual bool guidedBarShowROI() const { return true; }

signals:
    void guidedBarShowEmergencyStopChanged(bool show);
    void guidedBarShowOrbitChanged(bool show);
    void guidedBarShowROIChanged(bool show);

private:
    // The options that made it and delete it.
    OBKOptions *const _options;
};
