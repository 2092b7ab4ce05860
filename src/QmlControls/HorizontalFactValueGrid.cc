/*
 * Registers the grid as the QML type HorizontalFactValueGridTemplate when the application object
 * is constructed, and hands the view the program clock in milliseconds; layout handling is
 * inherited from FactValueGrid.
 */
#include "HorizontalFactValueGrid.h"

#include "Utilities/Time/OBKClock.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

HorizontalFactValueGrid::HorizontalFactValueGrid(QQuickItem *parent)
    : FactValueGrid(parent)
{
}

HorizontalFactValueGrid::~HorizontalFactValueGrid() = default;

qint64 HorizontalFactValueGrid::clockMsecs() const
{
    return OBKClock::nowMsecs();
}

static void obkRegisterHorizontalFactValueGridQmlType()
{
    qmlRegisterType<HorizontalFactValueGrid>("OBK", 1, 0, "HorizontalFactValueGridTemplate");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterHorizontalFactValueGridQmlType)
