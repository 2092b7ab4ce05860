#include "MissionCommandTree.h"

MissionCommandTree *MissionCommandTree::instance()
{
    static MissionCommandTree tree;
    return &tree;
}

QString MissionCommandTree::friendlyName(int command) const
{
    return rawName(command);
}

QString MissionCommandTree::rawName(int command) const
{
    return QStringLiteral("MAV_CMD(%1)").arg(command);
}
