# Registers a GoogleTest program with CTest one test suite at a time, at test time (run through the directory's
# TEST_INCLUDE_FILES, as GoogleTest's own discovery): each suite becomes one CTest test that runs its tests in one
# process. The sanitizer tree uses it, where the start and the leak check of each process cost more than most
# tests. Variables: PROGRAM, PREFIX, OUTPUT (the CTest file written), PAINT (the gtest filter of the tests labelled
# "paint", which form suites of their own), DATA (the test data directory), GUI (ON for offscreen windows), LONG
# (the CTest names of the suites that run longest, given a high COST so that ctest starts them first).

# The tests of PROGRAM that FILTER selects, as "Suite.Test" names.
function(latticor_list_tests filter out)
  execute_process(COMMAND "${PROGRAM}" --gtest_list_tests "--gtest_filter=${filter}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${PROGRAM} failed (${rc}):\n${listing}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(names "")
  set(suite "")
  foreach(line IN LISTS lines)
    # A comment after a name gives a parameter's value.
    string(REGEX REPLACE " *#.*$" "" line "${line}")
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ]+)$" AND suite)
      list(APPEND names "${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Appends to the CTest file one test per suite of NAMES, each running exactly its tests of NAMES.
function(latticor_write_suites names labels suffix)
  set(suites "")
  foreach(name IN LISTS names)
    string(REGEX REPLACE "\\.[^.]*$" "" suite "${name}")
    list(APPEND suites "${suite}")
    string(MAKE_C_IDENTIFIER "${suite}" key)
    list(APPEND members_${key} "${name}")
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(text "")
  foreach(suite IN LISTS suites)
    string(MAKE_C_IDENTIFIER "${suite}" key)
    string(REPLACE ";" ":" filter "${members_${key}}")
    set(test "${PREFIX}${suite}${suffix}")
    string(APPEND text "add_test([==[${test}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n")
    string(APPEND text "set_tests_properties([==[${test}]==] PROPERTIES ENVIRONMENT [==[LATTICOR_TEST_DATA=${DATA}]==]")
    if(GUI)
      string(APPEND text " ENVIRONMENT_MODIFICATION [==[QT_QPA_PLATFORM=set:offscreen]==]")
    endif()
    if(labels)
      string(APPEND text " LABELS ${labels}")
    endif()
    list(FIND LONG "${test}" long)
    if(NOT long EQUAL -1)
      string(APPEND text " COST 1000")
    endif()
    string(APPEND text ")\n")
  endforeach()
  file(APPEND "${STAGING}" "${text}")
endfunction()

# Written beside its place and then moved there, so that two ctest runs starting at once in one tree never read
# or write a half-written file (each writes its own).
string(RANDOM LENGTH 12 tag)
set(STAGING "${OUTPUT}.${tag}")
file(WRITE "${STAGING}" "")
latticor_list_tests("-${PAINT}" plain)
latticor_write_suites("${plain}" "" "")
latticor_list_tests("${PAINT}" painted)
latticor_write_suites("${painted}" paint ".paint")
file(RENAME "${STAGING}" "${OUTPUT}")
