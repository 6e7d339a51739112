// SPDX-License-Identifier: GPL-2.0-or-later
#include "partial_files.h"

#include <array>
#include <atomic>
#include <cstring>
#include <unistd.h>

namespace {

// Every signal whose default action ends the program and that a program can catch.
constexpr std::array ENDING_SIGNALS{SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                    SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM,
                                    SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS};
constexpr std::array IGNORED_SIGNALS{SIGPIPE, SIGXFSZ};

sigset_t endingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : ENDING_SIGNALS) {
        sigaddset(&set, signal);
    }
    return set;
}

} // namespace

// A signal handler can reach only what is global, and may come between any two
// instructions: the names are linked in whole, from the front, and an entry is never
// freed, only marked as gone (a run has one for each of its outputs).
struct PartialFileEntry {
    char* path;
    std::atomic<bool> live;
    PartialFileEntry* next;
};

namespace {

std::atomic<PartialFileEntry*> registeredNames{nullptr};

extern "C" void removePartialFilesAndEnd(int signal) {
    for (auto* entry = registeredNames.load(); entry != nullptr; entry = entry->next) {
        if (entry->live.load()) {
            unlink(entry->path);
        }
    }
    // The signal is held while its handler runs: it ends the program once this returns.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
}

} // namespace

void removePartialFilesOnSignals() {
    struct sigaction removing {};
    removing.sa_handler = removePartialFilesAndEnd;
    removing.sa_mask = endingSignalSet();
    for (const int signal : ENDING_SIGNALS) {
        sigaction(signal, &removing, nullptr);
    }
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    sigemptyset(&ignoring.sa_mask);
    for (const int signal : IGNORED_SIGNALS) {
        sigaction(signal, &ignoring, nullptr);
    }
}

PartialFileName::PartialFileName(const std::string& path)
    : entry_(new PartialFileEntry{strdup(path.c_str()), true, registeredNames.load()}) {
    registeredNames.store(entry_);
}

PartialFileName::~PartialFileName() {
    entry_->live.store(false);
}

EndingSignalsHeld::EndingSignalsHeld() {
    const sigset_t ending = endingSignalSet();
    sigprocmask(SIG_BLOCK, &ending, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}
