#pragma once

class ConsoleHost;

// The intro from start to end on a console over the given host. It never returns: the
// program ends by ProgramExit, thrown from the console's haltProgram.
[[noreturn]] void runIntro(ConsoleHost& host);
