# Helpers shared by the per-directory build files.

# The standard headers most sources include, precompiled once per tree and shared by every target of a kind:
# kernels get these alone, windows the platform's form headers too, test programs GoogleTest too.
set(LATTICOR_STD_HEADERS <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <filesystem> <fstream>
    <functional> <memory> <numbers> <optional> <sstream> <stdexcept> <string> <string_view> <utility> <vector>)
set(LATTICOR_PCH_HEADERS_kernel ${LATTICOR_STD_HEADERS})
set(LATTICOR_PCH_HEADERS_fuzzed ${LATTICOR_STD_HEADERS})
set(LATTICOR_PCH_HEADERS_window ${LATTICOR_STD_HEADERS} <platform/Forms.h> <platform/Controls.h>
    <platform/FormBuilder.h> <platform/MessageBox.h>)
set(LATTICOR_PCH_HEADERS_test ${LATTICOR_STD_HEADERS} <gtest/gtest.h>)

# The test code is not optimised, whatever the libraries it tests are: its bodies are mostly calls and checks,
# and optimising them costs more compile time than they run. The few test sources that compute much themselves
# take options of their own (latticor_own_options).
set(LATTICOR_TEST_OPTIONS -O0)

# The window libraries that hold heavy computations (the ring and line analyses, the minimiser): optimised in the
# sanitizer tree as the kernels are, where the other window libraries are not (their own headers precompiled
# apart, since a precompiled header serves only compiles of its own optimisation).
set(LATTICOR_COMPUTING_WINDOW_LIBS latticor_analysis latticor_matching)
set(LATTICOR_PCH_HEADERS_window_O0 ${LATTICOR_PCH_HEADERS_window})

# latticor_speedups(<target> <kernel|window|test>): a unity build of the target and the precompiled headers of
# its kind. Sources with options of their own stay out of both (mark them before the call or after: the build
# files are generated at the end).
function(latticor_speedups target kind)
  if(kind STREQUAL "test")
    target_compile_options(${target} PRIVATE ${LATTICOR_TEST_OPTIONS})
  endif()
  # In the sanitizer tree the other window libraries are not optimised: instrumented code compiles in half the
  # time unoptimised, and the windows' own code is little of what the window tests run.
  if(kind STREQUAL "window" AND LATTICOR_SANITIZE AND NOT target IN_LIST LATTICOR_COMPUTING_WINDOW_LIBS)
    target_compile_options(${target} PRIVATE -O0)
    set(kind window_O0)
  endif()
  # In the sanitizer tree the libraries the fuzz harnesses link carry libFuzzer's coverage too; clang accepts a
  # precompiled header only from a compile with the same sanitizers.
  if(LATTICOR_SANITIZE AND target IN_LIST LATTICOR_FUZZED_LIBS)
    target_compile_options(${target} PRIVATE ${LATTICOR_FUZZ_COVERAGE})
    set(kind fuzzed)
  endif()
  if(NOT LATTICOR_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  set(pch latticor_pch_${kind})
  if(NOT TARGET ${pch})
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${pch}.cpp CONTENT "")
    add_library(${pch} OBJECT ${CMAKE_BINARY_DIR}/${pch}.cpp)
    target_include_directories(${pch} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    if(kind STREQUAL "test")
      target_link_libraries(${pch} PRIVATE GTest::gtest)
      target_compile_options(${pch} PRIVATE ${LATTICOR_TEST_OPTIONS})
    elseif(kind STREQUAL "fuzzed")
      target_compile_options(${pch} PRIVATE ${LATTICOR_FUZZ_COVERAGE})
    elseif(kind STREQUAL "window_O0")
      target_compile_options(${pch} PRIVATE -O0)
    endif()
    target_precompile_headers(${pch} PRIVATE ${LATTICOR_PCH_HEADERS_${kind}})
    if(LATTICOR_PCH_LAUNCHER)
      set_target_properties(${pch} PROPERTIES CXX_COMPILER_LAUNCHER "${LATTICOR_PCH_LAUNCHER}")
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# latticor_own_options(<sources...> OPTIONS <options...>): compile these sources (of the current directory) with
# extra options, alone: outside the unity sources and without the shared precompiled header.
function(latticor_own_options)
  cmake_parse_arguments(ARG "" "" "OPTIONS" ${ARGN})
  set_source_files_properties(${ARG_UNPARSED_ARGUMENTS} PROPERTIES COMPILE_OPTIONS "${ARG_OPTIONS}"
                              SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# latticor_library(<dir> DEPS <libs...>): the static library latticor_<dir> from every source of src/<dir>.
function(latticor_library dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(latticor_${dir} STATIC ${sources})
  target_include_directories(latticor_${dir} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(latticor_${dir} PUBLIC ${ARG_DEPS})
  if("latticor_platform" IN_LIST ARG_DEPS)
    latticor_speedups(latticor_${dir} window)
  else()
    latticor_speedups(latticor_${dir} kernel)
  endif()
endfunction()

# The suites that run longest (some ten seconds and more under the sanitizers), by their CTest names: ctest starts
# them first where it has no timings of its own yet (a fresh tree), so that no long suite starts last and runs on
# alone. The order only schedules; every suite runs.
set(LATTICOR_LONG_SUITES app.EveryFormTest matchingui.MatchingWindowTest beam.OffAxisChromaticityTest
    frame.HostileFilesTest analysis.PtcOffAxisTest trackingui.SpaceChargeSlicingTest
    tracking.OffMomentumTrackingTest analysis.Rings/FaceNeighboursOrbitTest trackingui.TrackingWindowTest
    app.MenuWalkTest exchangeui.Rings/CoupledRingsTest analysis.WindowFrameTest analysis.OrbitStatesTest
    trackingui.MapWindowTest trackingui.MapRebuildTest trackingui.PrintedPageTest.paint)

# latticor_tests(<dir> DEPS <libs...> [GUI] [PAINT <gtest filter>]): the test program <dir>_tests from every source
# of tests/<dir>, registered with CTest under the prefix "<dir>." so that `ctest -R <dir>` runs one library's tests.
# In the sanitizer tree (LATTICOR_TESTS_PER_SUITE) each test suite is one CTest test, its tests run in one process.
# The tests that only restate painting (every "*Screenshot*" test, and those PAINT names: pixel comparisons of
# windows and plots) carry the label "paint", which the sanitizer tree leaves out (`ctest -LE paint`).
function(latticor_tests dir)
  cmake_parse_arguments(ARG "GUI" "PAINT" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${dir}_tests ${sources})
  target_include_directories(${dir}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${dir}_tests PRIVATE ${ARG_DEPS} latticor_testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${dir}_tests PRIVATE LATTICOR_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  latticor_speedups(${dir}_tests test)
  # One value per property: a list value would be split on its way to the discovery script.
  set(props ENVIRONMENT "LATTICOR_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
  if(ARG_GUI)
    list(APPEND props ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  endif()
  set(paint "*Screenshot*")
  if(ARG_PAINT)
    string(APPEND paint ":${ARG_PAINT}")
  endif()
  if(LATTICOR_TESTS_PER_SUITE)
    set(program $<TARGET_FILE:${dir}_tests>)
    set(suites ${CMAKE_CURRENT_BINARY_DIR}/${dir}_suites.cmake)
    set(script ${PROJECT_SOURCE_DIR}/cmake/SuiteTests.cmake)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${dir}_suites_include.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT "if(EXISTS [==[${program}]==])
  if(NOT EXISTS [==[${suites}]==] OR [==[${program}]==] IS_NEWER_THAN [==[${suites}]==]
     OR [==[${script}]==] IS_NEWER_THAN [==[${suites}]==])
    set(PROGRAM [==[${program}]==])
    set(PREFIX [==[${dir}.]==])
    set(OUTPUT [==[${suites}]==])
    set(PAINT [==[${paint}]==])
    set(DATA [==[${PROJECT_SOURCE_DIR}/tests/data]==])
    set(GUI ${ARG_GUI})
    set(LONG [==[${LATTICOR_LONG_SUITES}]==])
    include([==[${script}]==])
  endif()
  include([==[${suites}]==])
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
    return()
  endif()
  gtest_discover_tests(${dir}_tests TEST_PREFIX "${dir}." DISCOVERY_TIMEOUT 60 TEST_FILTER "-${paint}"
                       PROPERTIES ${props}
                       DISCOVERY_MODE PRE_TEST)
  gtest_discover_tests(${dir}_tests TEST_PREFIX "${dir}." DISCOVERY_TIMEOUT 60 TEST_FILTER "${paint}"
                       PROPERTIES ${props} LABELS paint
                       DISCOVERY_MODE PRE_TEST)
endfunction()
