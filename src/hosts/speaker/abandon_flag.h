// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// A flag that one thread raises and another waits on beside its own descriptors: its
// descriptor becomes readable once it is raised, and stays so. The live speaker raises it
// when it gives up on its device (the program ends), so that a stream waiting on a sound
// server that does not answer, or being opened to one, returns at once.
class AbandonFlag {
public:
    AbandonFlag();
    ~AbandonFlag();
    AbandonFlag(const AbandonFlag&) = delete;
    AbandonFlag& operator=(const AbandonFlag&) = delete;

    void raise() const;
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

// Whether the flag whose descriptor this is has been raised.
bool abandonRaised(int descriptor);
