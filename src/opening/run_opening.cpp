#include "opening/run_opening.h"

// The opening's effects are not built yet: the main show starts on the screen as the
// console found it.
void runOpening(TextConsole& /*console*/) {}
