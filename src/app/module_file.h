// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// What is wrong with a module's file that the dynamic loader would not say before it maps
// it: a file cut short (a full disk, an interrupted copy) maps without complaint, and its
// pages past the end bring SIGBUS when the loader touches them. Checked from the ELF
// header: the program headers, every loaded segment and the section table lie within the
// file. Nothing when they do; otherwise "'PATH' is ..." (the path quoted as a shell would
// read it back) for the line that says why the module cannot be loaded.
std::optional<std::string> moduleFileFault(const std::filesystem::path& path);
