/*
 * Changes a row's load flag and signals it on real changes only.
 */
#include "ParameterEditorDiff.h"

void ParameterEditorDiff::setLoad(bool load)
{
    if (load != _load) {
        _load = load;
        emit loadChanged(load);
    }
}
