# GoogleTest for the tests: the installed package when there is one (Debian's libgtest-dev),
# else built from the sources Debian's googletest package leaves in /usr/src/googletest.

# Sets ropebench_googletest_found and, when found, provides GTest::gtest_main. A function, so
# that the settings handed to GoogleTest's own build stay out of the project's.
function(ropebench_find_googletest)
  set(found FALSE)
  find_package(GTest QUIET)
  if(GTest_FOUND)
    set(found TRUE)
  elseif(EXISTS "${ROPEBENCH_GOOGLETEST_SOURCES}/CMakeLists.txt")
    message(STATUS "GoogleTest: no installed package found; building it from "
                   "${ROPEBENCH_GOOGLETEST_SOURCES}")
    # Only GoogleTest itself: the tests use no GoogleMock. Built only when a test needs it.
    set(BUILD_GMOCK OFF)
    set(INSTALL_GTEST OFF)
    add_subdirectory("${ROPEBENCH_GOOGLETEST_SOURCES}" "${PROJECT_BINARY_DIR}/googletest"
                     EXCLUDE_FROM_ALL)
    set(found TRUE)
  endif()
  set(ropebench_googletest_found ${found} PARENT_SCOPE)
endfunction()

# Every GoogleTest executable's cases as CTest tests, named by what GoogleTest lists: for a
# parameterised case that is the name its suite's generator gives. CMake would otherwise
# append the printed parameter ("# GetParam() = 32-byte object <...>", pointers included),
# which changes from build to build and cannot be picked with `ctest -R`.
include(GoogleTest)
function(ropebench_discover_tests target)
  gtest_discover_tests(${target} NO_PRETTY_VALUES ${ARGN})
endfunction()
