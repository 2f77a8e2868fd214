# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's hardening flags (stack protector, fortified functions, read-only relocations bound at
# start), as dpkg-buildflags gives them with all hardening on, so that the programs built here are
# the ones a Debian build would ship. Optimisation and debug flags stay the build type's.
option(SONVIRA_HARDENING "Build with the hardening flags of dpkg-buildflags" ON)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
# The sanitizers (and the fuzz target, built with them) bring checks of their own.
if(SONVIRA_HARDENING AND DPKG_BUILDFLAGS AND NOT SONVIRA_SANITIZE AND NOT SONVIRA_FUZZ)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O.*|g.*)$")
    # The prefix map names the folder cmake ran in, which need not be the source folder.
    list(FILTER flags EXCLUDE REGEX "^-ffile-prefix-map=")
    set(SONVIRA_DEB_${kind} ${flags})
  endforeach()
  # Fortified functions need an optimised build.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(${SONVIRA_DEB_CPPFLAGS})
  endif()
  add_compile_options(${SONVIRA_DEB_CXXFLAGS})
  add_link_options(${SONVIRA_DEB_LDFLAGS})
endif()
