# SPDX-License-Identifier: GPL-3.0-or-later
# Each layer links alone: every object of its library, whole, into a small program with only the
# layers below it, so that a use of a higher layer (an editor function called from src/wave)
# fails at that layer's own build rather than when some test links.
set(SONVIRA_LAYER_MAIN ${CMAKE_BINARY_DIR}/layer_alone_main.cpp)
file(WRITE ${SONVIRA_LAYER_MAIN} "int main() { return 0; }\n")

function(sonvira_layer_alone layer)
  add_executable(${layer}_alone ${SONVIRA_LAYER_MAIN})
  target_link_libraries(${layer}_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
  target_link_options(${layer}_alone PRIVATE -Wl,--no-undefined)
endfunction()
