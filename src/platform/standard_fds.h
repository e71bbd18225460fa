// The three standard descriptors, kept in use for the program's whole run.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that the numbers are
// never handed to a connection or file of the program's. A library that closes standard input
// (libmpv's terminal handling does) then closes /dev/null, not a live X connection. Call it
// first thing in main(), before any thread or connection exists. Returns how many descriptors
// it opened; -1 when /dev/null could not be opened.
int KeepStandardFdsOpen();
