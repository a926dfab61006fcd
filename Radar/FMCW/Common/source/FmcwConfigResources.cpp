#include <Radar/FMCW/Common/FmcwConfigResources.h>

#include <QtGlobal>

// Q_INIT_RESOURCE declares its function in the enclosing namespace, which
// must be the global one.
void initFmcwConfigResources()
{
    Q_INIT_RESOURCE(fmcw_config_zr4310);
    Q_INIT_RESOURCE(fmcw_config_zr4311p);
    Q_INIT_RESOURCE(fmcw_config_zr4330);
}
