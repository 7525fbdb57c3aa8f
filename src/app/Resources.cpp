/*
 * Registers the built-in pictures once, however often it is called.
 */
#include "app/Resources.h"

#include <QtGlobal>

static void initQrc()
{
    Q_INIT_RESOURCE(resources);
}

void initProgramResources()
{
    static const bool done = (initQrc(), true);
    Q_UNUSED(done);
}
