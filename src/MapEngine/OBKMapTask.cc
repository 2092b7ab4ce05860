#include "OBKMapTask.h"

#include "OBKCachedTileSet.h"

OBKCreateTileSetTask::OBKCreateTileSetTask(OBKCachedTileSet *tileSet)
    : OBKMapTask(taskCreateTileSet)
    , _tileSet(tileSet)
{
}

OBKCreateTileSetTask::~OBKCreateTileSetTask()
{
    // Until it is saved the set is ours; afterwards the receiver of tileSetSaved owns it.
    if (!_saved) {
        delete _tileSet;
    }
}
