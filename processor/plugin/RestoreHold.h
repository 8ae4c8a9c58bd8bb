#pragma once

// A hold at the very end of a restore, in the builds made with the tests only (QUORVANE_TEST_HOOKS): the strict
// host's test makes the host's thread stay inside the wrapper's setState after the restore's work has ended, so
// that the teller's first tellings of the restored values come while the wrapper drops them (StateWork.h).
//
// The wrapper drops what it is told only while the plug-in's setStateInformation runs inside its own (it sets its
// flag around that call alone): the hold is the last thing setStateInformation does, after state work has
// returned. A test reaches it through the functions the bundle exports (RestoreHoldEntry.cpp): it arms the hold,
// waits for the restore to be held and for the teller's tellings it wants made meanwhile, and releases it.
// Without the definition nothing of this is compiled, and an unarmed hold costs one atomic read.
#if QUORVANE_TEST_HOOKS

namespace restoreHold
{
// setStateInformation's last step: waits while the hold is armed, until it is released.
void atTheEndOfARestore();

// The teller, after each telling: whether the telling carried a batch handed over by the message thread.
void toldByTheTeller (bool batch);

// The test's side.
void arm (bool on);
bool isHolding();
void release();
unsigned int batchesTold();          // tellings that carried a batch from the message thread
unsigned int tellingsSinceBatch();   // tellings since the last of those, without a batch of their own
} // namespace restoreHold

#endif
