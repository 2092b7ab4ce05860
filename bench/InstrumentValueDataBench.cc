// Time of a cell's range update, run on every change of the value it shows.
//
//   bench_InstrumentValueData [rounds]      (default 1000000)

#include "FactSystem/Fact.h"
#include "FactSystem/FactGroup.h"
#include "QmlControls/FactValueGrid.h"
#include "QmlControls/InstrumentValueData.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QColor>
#include <QtWidgets/QApplication>

#include <cstdio>

// Times the range update twice with the same cell: first driven by changes of the fact's value,
// then by calling the slot directly. The two averages separate the cost of the update from that of
// the change and its signal.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;

    Fact fact(0, QStringLiteral("altitudeRelative"), FactMetaData::valueTypeDouble);
    // The hooks stand in for a vehicle. The pointer 1 is only a non-null marker and must not be
    // dereferenced; findFact ignores its arguments and returns the local fact for every lookup.
    FactValueGrid::setHooks({
        .currentVehicle = [] { return reinterpret_cast<Vehicle *>(1); },
        .vehicleFactGroup = {},
        .findFact = [&fact](Vehicle *, const QString &, const QString &) { return FactValueGrid::BoundFact{&fact, {}}; },
        .applyInstrumentPreset = {},
        .createDefaultInstrumentLayout = {},
        .instrumentPresetNames = {},
        .vehicleClass = {},
        .onVehicleTypeChanged = {},
        .onActiveVehicleChanged = {},
    });
    FactValueGrid grid;
    InstrumentValueData cell(&grid, nullptr);
    cell.setRangeType(InstrumentValueData::ColorRange);
    cell.setRangeValues({0.0, 50.0, 100.0});
    // Three limits split the values into four buckets, hence four colours.
    cell.setRangeColors({QColor(Qt::red), QColor(Qt::yellow), QColor(Qt::green), QColor(Qt::blue)});

    // Looked up by signature text, so this string must match the slot's declaration.
    const QMetaMethod update = cell.metaObject()->method(cell.metaObject()->indexOfSlot("_updateRanges()"));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        // The value walks through all four buckets, so the colour changes too.
        fact.setRawValue(double(i % 160) - 20.0);
    }
    const double withFact = double(timer.nsecsElapsed()) / rounds;
    timer.restart();
    // The fact no longer changes here: with the default 1000000 rounds it was last set to 999999 %
    // 160 - 20 = 139, above the top limit of 100.
    for (int i = 0; i < rounds; ++i) {
        update.invoke(&cell, Qt::DirectConnection);
    }
    const double alone = double(timer.nsecsElapsed()) / rounds;
    std::printf("_updateRanges: %.3f us per call (%.3f us per fact change, signal included)\n", alone / 1e3,
                withFact / 1e3);
    return 0;
}
