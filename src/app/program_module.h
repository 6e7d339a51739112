// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

// One of the program's modules, loaded from beside the program or, installed, from the
// program's library folder, with RTLD_LOCAL: what it links stays its own. It stays loaded
// for the rest of the process.
//
// The program's folder is the one the kernel names (/proc/self/exe). Without it, the
// module is looked for only in the folder it is installed in, fixed at build time: never
// by a relative path or along the library search path, where another user could have put
// one of the same name.
struct ProgramModule {
    void* handle = nullptr;
    std::string whyNot; // when there is no handle: "not found", or what the loader said

    // The module's entry of that name, nullptr when it has none (or is not loaded).
    void* entry(const char* symbol) const;
};

ProgramModule loadProgramModule(const char* fileName);
