#include "HorizontalFactValueGrid.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

HorizontalFactValueGrid::HorizontalFactValueGrid(QQuickItem *parent)
    : FactValueGrid(parent)
{
}

HorizontalFactValueGrid::~HorizontalFactValueGrid() = default;

static void obkRegisterHorizontalFactValueGridQmlType()
{
    qmlRegisterType<HorizontalFactValueGrid>("OBK", 1, 0, "HorizontalFactValueGridTemplate");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterHorizontalFactValueGridQmlType)
