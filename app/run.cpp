#include "app/run.h"

#include <cstdio>

namespace app {

int programMain(int argc, char** argv) {
  std::fputs("not implemented yet\n", stderr);
  return 1;
}

}  // namespace app
