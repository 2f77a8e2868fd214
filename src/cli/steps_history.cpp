#include "cli/cli.h"

namespace sonvira::cli {

void AddHistorySteps(Registry&) {}

}  // namespace sonvira::cli
