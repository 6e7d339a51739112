// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>
#include <string_view>

// Text from outside the program (an argument, a value, a file name, an environment
// variable) as a message shows it: in single quotes, as a shell would read it back, with
// every byte that is not printable ASCII written as an escape in $'...'. Nothing the user
// is shown can then reach the terminal as a control: "\e]0;x\a" comes out as
// $'\033'']0;x'$'\a'. A text with a single quote and nothing a shell reads inside double
// quotes goes in those instead: "it's".
std::string shellQuoted(std::string_view text);
