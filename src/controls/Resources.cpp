/*
 * Registers the built-in resource file once, on the first call.
 */
#include "controls/Resources.h"

#include <QtGlobal>

static void initQrc()
{
    Q_INIT_RESOURCE(resources);
}

void initResources()
{
    static const bool done = (initQrc(), true);
    Q_UNUSED(done);
}
