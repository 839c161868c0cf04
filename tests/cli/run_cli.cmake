# cmake -DCLI=... -DARGS="..." -DEXPECT_STATUS=n [-DEXPECT_OUTPUT=regex] [-DEXPECT_STDERR=regex]
#       [-DEXPECT_LINES=regex -DEXPECT_LINE_COUNT=n] [-DEMULATOR=program]
#       [-DNEEDS=corpus file] -P run_cli.cmake
# EMULATOR runs a cross-built korvane-cli (Wine for a Windows build). Without the corpus file
# it needs, the test says so and is counted as skipped.
if(NEEDS AND NOT EXISTS "${NEEDS}")
  message("corpus file absent: ${NEEDS}")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check_cli.cmake)
if(DEFINED EXPECT_LINES AND NOT EXPECT_LINES STREQUAL "")
  string(REGEX MATCHALL "${EXPECT_LINES}" found "${output}")
  list(LENGTH found count)
  if(NOT count EQUAL EXPECT_LINE_COUNT)
    message(FATAL_ERROR "korvane-cli ${ARGS}: ${count} matches of ${EXPECT_LINES}, "
                        "expected ${EXPECT_LINE_COUNT}:\n${output}")
  endif()
endif()
