# Every choice a build of ropebench takes, in one place. Set them with -D on the cmake
# command line; the subsystems' CMakeLists read them and define nothing of their own.

set(TRACE_DIR "${PROJECT_SOURCE_DIR}/../shared/traces" CACHE PATH
    "Folder holding svelte, rust23, tesk23 and automerge .json.gz editing histories")

# Warnings are errors in CI (which sets CI=true) and wherever asked for.
if("$ENV{CI}" STREQUAL "true")
  set(werror_default ON)
else()
  set(werror_default OFF)
endif()
option(ROPEBENCH_WERROR "Treat compiler warnings as errors" ${werror_default})
set(ROPEBENCH_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")

# The optional parts (cmake/optional_part.cmake): AUTO builds a part when its libraries
# are there, ON insists, OFF leaves it out.
set(ROPEBENCH_BUILD_TESTS AUTO CACHE STRING
    "Build the tests: AUTO (when GoogleTest is there), ON or OFF")
set_property(CACHE ROPEBENCH_BUILD_TESTS PROPERTY STRINGS AUTO ON OFF)
set(ROPEBENCH_BUILD_BENCH AUTO CACHE STRING
    "Build the comparison benchmark: AUTO (when Google Benchmark is there), ON or OFF")
set_property(CACHE ROPEBENCH_BUILD_BENCH PROPERTY STRINGS AUTO ON OFF)
set(ROPEBENCH_BUILD_REPLAY AUTO CACHE STRING
    "Build ropereplay, the history-file replay tool: AUTO (when its libraries are there), ON or OFF")
set_property(CACHE ROPEBENCH_BUILD_REPLAY PROPERTY STRINGS AUTO ON OFF)
set(ROPEBENCH_GOOGLETEST_SOURCES "/usr/src/googletest" CACHE PATH
    "GoogleTest sources to build the tests with when no installed GoogleTest is found")
option(ROPEBENCH_FUZZ "Build the libFuzzer targets (clang only)" OFF)

# The rope.
option(ROPEBENCH_PATH_COPY
       "Build the rope without in-place reuse and without the finger: every insert copies its path"
       OFF)
option(ROPEBENCH_RULE_COUNTS "Count which balancing rules fire (for test and fuzzer reports)" OFF)
# (A build folder may still hold AUTO from when this was a three-way choice: that meant off.)
if(ROPEBENCH_VALIDATE_EDITS STREQUAL "AUTO")
  unset(ROPEBENCH_VALIDATE_EDITS CACHE)
endif()
option(ROPEBENCH_VALIDATE_EDITS
       "Check the whole tree after every insert and erase, aborting on a fault (a pass per edit)"
       OFF)

# The memory layer.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(check_reserves_default ON)
else()
  set(check_reserves_default OFF)
endif()
option(ROPEBENCH_CHECK_RESERVES
       "Count what each pool reserve covers and stop at a reserved block it does not (a count per allocation)"
       ${check_reserves_default})
option(ROPEBENCH_HUGE_PAGES
       "Let a thread's pool chunks ask for transparent huge pages once it has grown past 2 MiB" ON)
