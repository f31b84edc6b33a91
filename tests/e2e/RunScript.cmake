# Runs the headless game on one script and compares its events with an expected file.
# Log lines are left out of the comparison: their wording is not part of the contract.
# -D HEADLESS=... ASSETS=... SCRIPT=... EXPECTED=... OUT=... [STORE=...] [FRESH_STORE=ON] [ARGS="a;b"]
foreach(var HEADLESS ASSETS SCRIPT EXPECTED OUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "RunScript: ${var} is not set")
    endif()
endforeach()

set(command ${HEADLESS} --assets ${ASSETS} --script ${SCRIPT} --events ${OUT})
if(DEFINED STORE)
    if(FRESH_STORE)
        file(REMOVE ${STORE})
    endif()
    list(APPEND command --store ${STORE})
endif()
if(DEFINED ARGS)
    list(APPEND command ${ARGS})
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "orvantide-headless exited with ${status}: ${errors}")
endif()

# Whole texts, not CMake lists: event lines hold semicolons.
file(READ ${OUT} actual)
string(REGEX REPLACE "[^\n]*\"event\":\"log\"[^\n]*\n" "" actual "${actual}")
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "events differ from ${EXPECTED}\n--- expected\n${expected}--- actual\n${actual}")
endif()
