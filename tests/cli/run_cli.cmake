# cmake -DCLI=... -DARGS="..." -DEXPECT_STATUS=n [-DEXPECT_OUTPUT=regex] [-DEXPECT_STDERR=regex]
#       [-DEMULATOR=program] -P run_cli.cmake
# EMULATOR runs a cross-built korvane-cli (Wine for a Windows build).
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
