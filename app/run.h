// The program entry and the run sequence.
#pragma once

namespace app {

// Chooses the configuration input, runs, prints the one error line, returns the exit status.
int programMain(int argc, char** argv);

}  // namespace app
