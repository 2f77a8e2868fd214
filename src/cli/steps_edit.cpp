#include "cli/cli.h"

namespace sonvira::cli {

void AddEditSteps(Registry&) {}

}  // namespace sonvira::cli
