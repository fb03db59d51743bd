# Run after a suite is linked (cmake -P): lists its tests and writes a CTest file that runs the
# tests of each fixture in one process. The sanitizer build registers its suites this way: a
# process there takes a quarter of a second to start, more than most of its tests take to run.
#   SUITE            the suite's name, which prefixes each test's name
#   TEST_EXECUTABLE  the suite
#   TEST_FILE        the CTest file to write
#   TIMEOUT          seconds for one test; a fixture gets that for each of its tests
#   LABELS, LOCK, COST  CTest properties of every test ("" for none; labels joined by ",")
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}): ${errors}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(fixtures "")
set(counts "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    list(APPEND fixtures "${CMAKE_MATCH_1}")
    list(APPEND counts 0)
  elseif(line MATCHES "^  [^ #]" AND fixtures)
    list(LENGTH counts n)
    math(EXPR last "${n} - 1")
    list(GET counts ${last} count)
    math(EXPR count "${count} + 1")
    list(REMOVE_AT counts ${last})
    list(APPEND counts ${count})
  endif()
endforeach()
string(REPLACE "," ";" LABELS "${LABELS}")
set(script "")
foreach(fixture count IN ZIP_LISTS fixtures counts)
  set(test "${SUITE}:${fixture}.*")
  math(EXPR seconds "${TIMEOUT} * ${count}")
  string(APPEND script
    "add_test([==[${test}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${fixture}.*]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT ${seconds}")
  if(LABELS)
    string(APPEND script " LABELS [==[${LABELS}]==]")
  endif()
  if(LOCK)
    string(APPEND script " RESOURCE_LOCK ${LOCK}")
  endif()
  if(COST)
    string(APPEND script " COST ${COST}")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${TEST_FILE}" "${script}")
