#include "cli/cli.h"

namespace sonvira::cli {

void AddViewSteps(Registry&) {}

}  // namespace sonvira::cli
