// SPDX-License-Identifier: GPL-2.0-or-later
#include "partial_files.h"

#include "hosts/common/ending_signals.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <unistd.h>
#include <vector>

// The calls on signals here cannot fail with the valid signals and masks they are given,
// and an unlink in the handler that fails has nothing left to do: their results are
// dropped.

namespace {

constexpr std::array IGNORED_SIGNALS{SIGPIPE, SIGXFSZ};

// The signals that end the program, but for the two that become failed writes.
std::vector<int> removingSignals() {
    std::vector<int> signals = endingSignals();
    std::erase_if(signals, [](int signal) {
        return std::find(IGNORED_SIGNALS.begin(), IGNORED_SIGNALS.end(), signal) !=
               IGNORED_SIGNALS.end();
    });
    return signals;
}

sigset_t endingSignalSet() {
    sigset_t set;
    static_cast<void>(sigemptyset(&set));
    for (const int signal : removingSignals()) {
        static_cast<void>(sigaddset(&set, signal));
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
            static_cast<void>(unlink(entry->path));
        }
    }
    // The signal is held while its handler runs: it ends the program once this returns.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    static_cast<void>(sigemptyset(&byDefault.sa_mask));
    static_cast<void>(sigaction(signal, &byDefault, nullptr));
    static_cast<void>(raise(signal));
}

} // namespace

void removePartialFilesOnSignals() {
    struct sigaction removing {};
    removing.sa_handler = removePartialFilesAndEnd;
    removing.sa_mask = endingSignalSet();
    for (const int signal : removingSignals()) {
        struct sigaction previous {};
        static_cast<void>(sigaction(signal, nullptr, &previous));
        // Under nohup and the like a hang-up is ignored on purpose, and stays so.
        if (previous.sa_handler != SIG_IGN) {
            static_cast<void>(sigaction(signal, &removing, nullptr));
        }
    }
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    static_cast<void>(sigemptyset(&ignoring.sa_mask));
    for (const int signal : IGNORED_SIGNALS) {
        static_cast<void>(sigaction(signal, &ignoring, nullptr));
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
    static_cast<void>(sigprocmask(SIG_BLOCK, &ending, &previous_));
}

EndingSignalsHeld::~EndingSignalsHeld() {
    static_cast<void>(sigprocmask(SIG_SETMASK, &previous_, nullptr));
}
