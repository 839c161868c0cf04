# Included by the scripts that run korvane-cli for a test (run_cli.cmake, and the WinMM
# stand-in's run_winmm_cli.cmake): runs CLI with ARGS, through EMULATOR when one is given (Wine
# for a Windows build), and checks its exit status against EXPECT_STATUS and, where given, its
# standard output against EXPECT_OUTPUT and its standard error against EXPECT_STDERR (regular
# expressions). Leaves `output` and `errors` for the including script's own checks.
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
