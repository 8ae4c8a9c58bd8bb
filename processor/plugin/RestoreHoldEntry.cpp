// The restore hold's functions as the bundle built with the tests exports them (RestoreHold.h): compiled into
// the bundle's own module, outside the libraries whose symbols it keeps hidden, and only in that build. The
// strict host's test looks them up in the loaded bundle.
#include "processor/plugin/RestoreHold.h"

#define QUORVANE_EXPORT extern "C" __attribute__ ((visibility ("default")))

QUORVANE_EXPORT void quorvaneHoldRestores (int on) { restoreHold::arm (on != 0); }
QUORVANE_EXPORT int quorvaneRestoreIsHeld() { return restoreHold::isHolding() ? 1 : 0; }
QUORVANE_EXPORT void quorvaneReleaseRestore() { restoreHold::release(); }
QUORVANE_EXPORT unsigned int quorvaneBatchesTold() { return restoreHold::batchesTold(); }
QUORVANE_EXPORT unsigned int quorvaneTellingsSinceBatch() { return restoreHold::tellingsSinceBatch(); }
