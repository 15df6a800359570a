/*
 * Gives the base observer a notify that does nothing, so subclasses override only what they need.
 */
#include "graph/GraphObserver.h"

void GraphObserver::notify(int, void*, void*, void*, void*) {}
