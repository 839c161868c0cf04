# cmake -DCLI=... -DARGS="..." -DEXPECT_STATUS=n [-DEXPECT_OUTPUT=regex] [-DEXPECT_STDERR=regex]
#       [-DEXPECT_LINES=regex -DEXPECT_LINE_COUNT=n] [-DEMULATOR=program] -P run_cli.cmake
# EMULATOR runs a cross-built korvane-cli (Wine for a Windows build).
#       [-DNEEDS=corpus file] -P run_cli.cmake
# Without the corpus file it needs, the test says so and is counted as skipped.
if(NEEDS AND NOT EXISTS "${NEEDS}")
  message("corpus file absent: ${NEEDS}")
  return()
endif()
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${EMULATOR} "${CLI}" ${args}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status STREQUAL EXPECT_STATUS)
  message(FATAL_ERROR "korvane-cli ${ARGS}: exit status ${status}, expected ${EXPECT_STATUS}\n"
                      "stdout:\n${output}\nstderr:\n${errors}")
endif()
if(EXPECT_OUTPUT AND NOT output MATCHES "${EXPECT_OUTPUT}")
  message(FATAL_ERROR "korvane-cli ${ARGS}: stdout does not match ${EXPECT_OUTPUT}:\n${output}")
endif()
if(EXPECT_STDERR AND NOT errors MATCHES "${EXPECT_STDERR}")
  message(FATAL_ERROR "korvane-cli ${ARGS}: stderr does not match ${EXPECT_STDERR}:\n${errors}")
endif()
if(DEFINED EXPECT_LINES AND NOT EXPECT_LINES STREQUAL "")
  string(REGEX MATCHALL "${EXPECT_LINES}" found "${output}")
  list(LENGTH found count)
  if(NOT count EQUAL EXPECT_LINE_COUNT)
    message(FATAL_ERROR "korvane-cli ${ARGS}: ${count} matches of ${EXPECT_LINES}, "
                        "expected ${EXPECT_LINE_COUNT}:\n${output}")
  endif()
endif()
