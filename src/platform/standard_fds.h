// The three standard descriptors, kept in use for the program's whole run.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that the numbers are
// never handed to a connection or file of the program's. A library that closes standard input
// (libmpv's terminal handling does) then closes /dev/null, not a live X connection. Call it
// first thing in main(), before any thread or connection exists. Returns how many descriptors
// it opened; -1 when /dev/null could not be opened.
int KeepStandardFdsOpen();

// A write to a connection whose other end has gone (the X server ended while a capture or
// player thread was sending it a request) fails with EPIPE instead of ending the process at
// once, silently, through SIGPIPE's default action; the program then ends through its own
// path for a lost display. SIGPIPE is caught by a handler that does nothing rather than
// ignored, so programs started from this one (a file manager) get the default action back.
// Call it in main() before any thread exists.
void KeepWritesToGoneConnectionsFromEndingTheProcess();
