// What happens when the X server goes away (its end, a logout, a lost remote session).
#pragma once

// Xlib's own answer to a broken connection is exit() from whatever thread noticed it, and
// every player thread notices at once: several exit() calls at the same time corrupt the
// process's state and it crashes instead of ending. After this call a thread other than the
// main thread that meets a broken connection asks the process to end through SIGHUP (the
// program's close path: settings saved, players closed, a forced end if that hangs) and waits
// for it; on the main thread `lastWords` runs and the process ends at once with status 1.
// Call it on the main thread, once.
void EndCleanlyOnDisplayLoss(void (*lastWords)());
// True once a thread other than the main one has met a broken X connection: a close path
// then saves and ends without tearing down the players, whose threads wait on that connection.
bool DisplayConnectionLost();
