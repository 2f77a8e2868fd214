# SPDX-License-Identifier: GPL-3.0-or-later
# Run after a Qt Test program is built: asks it for its test functions (-functions) and writes
# one ctest entry per function to OUT, so that each runs, passes and fails on its own.
# Arguments: EXE, PREFIX, OUT, ENV (a ;-list, passed escaped), TIMEOUT.
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${EXE}" -functions
                OUTPUT_VARIABLE listing ERROR_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} -functions failed (${status})")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
    set(fn "${CMAKE_MATCH_1}")
    string(APPEND script "add_test([=[${PREFIX}.${fn}]=] [=[${EXE}]=] [=[${fn}]=])\n")
    string(APPEND script "set_tests_properties([=[${PREFIX}.${fn}]=] PROPERTIES ENVIRONMENT [=[${ENV}]=] TIMEOUT ${TIMEOUT})\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${EXE} lists no test functions")
endif()
file(WRITE "${OUT}" "${script}")
