#include "LinkManager.h"

// Stand-in until the auto-connect pass lands in LinkManagerAutoConnect.cc, which replaces
// this file.
void LinkManager::_updateAutoConnectLinks()
{
}
