// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <csignal>
#include <string>

// The temporary files of a run, known to the signal handlers, so that a signal that ends
// the program removes them before it ends it.
//
// From here on, every signal whose default action ends the program (SIGINT, SIGTERM,
// SIGHUP, ...) removes the files still registered and then ends the program by that same
// signal. SIGPIPE and SIGXFSZ are ignored instead, so that a closed pipe or a file size
// limit is a failed write the tool reports rather than an end that leaves files behind.
void removePartialFilesOnSignals();

// One temporary file's name, registered for as long as it lives.
class PartialFileName {
public:
    explicit PartialFileName(const std::string& path);
    ~PartialFileName();
    PartialFileName(const PartialFileName&) = delete;
    PartialFileName& operator=(const PartialFileName&) = delete;

private:
    struct PartialFileEntry* entry_;
};

// Holds off the signals that end the program while the run's files are put in place, so
// that they are put in place all or none.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t previous_;
};
