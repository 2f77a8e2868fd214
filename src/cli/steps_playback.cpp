#include "cli/cli.h"

namespace sonvira::cli {

void AddPlaybackSteps(Registry&) {}

}  // namespace sonvira::cli
