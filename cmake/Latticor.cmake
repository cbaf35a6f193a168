# Helpers shared by the per-directory build files.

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
endfunction()

# latticor_tests(<dir> DEPS <libs...> [GUI]): the test program <dir>_tests from every source of tests/<dir>,
# registered with CTest under the prefix "<dir>." so that `ctest -R <dir>` runs one library's tests.
function(latticor_tests dir)
  cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${dir}_tests ${sources})
  target_include_directories(${dir}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${dir}_tests PRIVATE ${ARG_DEPS} latticor_testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${dir}_tests PRIVATE LATTICOR_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  # One value per property: a list value would be split on its way to the discovery script.
  set(props ENVIRONMENT "LATTICOR_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
  if(ARG_GUI)
    list(APPEND props ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  endif()
  gtest_discover_tests(${dir}_tests TEST_PREFIX "${dir}." DISCOVERY_TIMEOUT 60
                       PROPERTIES ${props}
                       DISCOVERY_MODE PRE_TEST)
endfunction()
