# Runs korvane-cli beside the stand-in winmm.dll and checks its exit status, its output and the
# log of the calls it made to the stand-in.
#   cmake -DCLI=exe -DEMULATOR=wine-run.sh -DLOG=file -DARGS="..." -DEXPECT_STATUS=n
#         [-DEXPECT_OUTPUT=regex] [-DEXPECT_STDERR=regex]
#         [-DEXPECT_CALLS=regex]            the calls and callbacks in order, device queries left
#                                           out, as names separated by spaces: a regex the whole
#                                           of them matches ("none": not one); with -DFOLD=ON a
#                                           unit of one or two names repeated back to back is
#                                           written once
#         [-DEXPECT_LOG=regex]              found somewhere in the log
#         [-DEXPECT_WIRE="item|item"]       the long messages played, in order, as "LENGTH: BYTES";
#                                           an item is a regex, or the exact text after a "="
#         [-DSAME_FILES="a|b"]              two files that must hold the same bytes
#         [-DREMOVE="file|file"]            removed before the run
#         [-DFAIL=...] [-DDONE_MS=...] [-DINPUT=...]  the stand-in's KORVANE_WINMM_* settings
#         [-DNEEDS=corpus file] -P run_winmm_cli.cmake
# Any line of the log that starts with FAULT (a rule of the system broken) fails the test.
cmake_minimum_required(VERSION 3.22)
if(NEEDS AND NOT EXISTS "${NEEDS}")
  message("corpus file absent: ${NEEDS}")
  return()
endif()

string(REPLACE "|" ";" remove "${REMOVE}")
file(REMOVE ${LOG} ${remove})
# The stand-in opens its files through Wine, which sees the root of this system as drive Z:.
set(ENV{KORVANE_WINMM_LOG} "Z:${LOG}")
set(ENV{KORVANE_WINMM_FAIL} "${FAIL}")
set(ENV{KORVANE_WINMM_DONE_MS} "${DONE_MS}")
set(ENV{KORVANE_WINMM_INPUT} "${INPUT}")
set(ENV{WINEDLLOVERRIDES} "winmm=n")

include(${CMAKE_CURRENT_LIST_DIR}/../cli/run_and_check_cli.cmake)
set(log "")
if(EXISTS "${LOG}")
  file(READ "${LOG}" log)
endif()
set(context "korvane-cli ${ARGS}")
if(EXPECT_LOG AND NOT log MATCHES "${EXPECT_LOG}")
  message(FATAL_ERROR "${context}: the log holds no match of ${EXPECT_LOG}")
endif()

# One entry per line; the long messages' bytes are kept apart.
string(REPLACE ";" "," log "${log}")
string(REPLACE "\n" ";" lines "${log}")
set(calls "")
set(faults "")
set(wire "")
foreach(line IN LISTS lines)
  if(line MATCHES "^FAULT ")
    string(APPEND faults "${line}\n")
  elseif(line MATCHES "^MOM_DONE (.*)$")
    list(APPEND wire "${CMAKE_MATCH_1}")
    list(APPEND calls MOM_DONE)
  elseif(line MATCHES "^midi(Out|In)Get(NumDevs|DevCapsW) ")
    continue()
  elseif(line MATCHES "^([A-Za-z_]+)")
    list(APPEND calls "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${context}: the stand-in saw rules broken:\n${faults}")
endif()

if(DEFINED EXPECT_CALLS AND NOT EXPECT_CALLS STREQUAL "")
  set(seen "")
  foreach(call IN LISTS calls)
    list(LENGTH seen count)
    if(count GREATER 0)
      list(GET seen -1 last)
      if(FOLD AND call STREQUAL last)
        continue()
      endif()
    endif()
    list(APPEND seen "${call}")
    # A B A B: the second A B goes.
    list(LENGTH seen count)
    if(FOLD AND count GREATER_EQUAL 4)
      math(EXPR from "${count} - 4")
      list(SUBLIST seen ${from} 2 earlier)
      math(EXPR from "${count} - 2")
      list(SUBLIST seen ${from} 2 later)
      if(earlier STREQUAL later)
        list(REMOVE_AT seen -1 -2)
      endif()
    endif()
  endforeach()
  list(JOIN seen " " seen)
  if(EXPECT_CALLS STREQUAL "none")
    set(EXPECT_CALLS "")
  endif()
  if(NOT seen MATCHES "^(${EXPECT_CALLS})$")
    message(FATAL_ERROR "${context}: calls\n  ${seen}\nexpected\n  ${EXPECT_CALLS}\n"
                        "stdout:\n${output}")
  endif()
endif()

if(DEFINED EXPECT_WIRE AND NOT EXPECT_WIRE STREQUAL "")
  string(REPLACE "|" ";" expected "${EXPECT_WIRE}")
  list(LENGTH expected want)
  list(LENGTH wire got)
  if(NOT want EQUAL got)
    message(FATAL_ERROR "${context}: ${got} long messages played, expected ${want}:\n${log}")
  endif()
  foreach(item IN ZIP_LISTS expected wire)
    if(item_0 MATCHES "^=(.*)$")
      set(same FALSE)
      if(CMAKE_MATCH_1 STREQUAL item_1)
        set(same TRUE)
      endif()
    elseif(item_1 MATCHES "${item_0}")
      set(same TRUE)
    else()
      set(same FALSE)
    endif()
    if(NOT same)
      message(FATAL_ERROR "${context}: the long message played\n  ${item_1}\nis not\n  ${item_0}")
    endif()
  endforeach()
endif()

if(SAME_FILES)
  string(REPLACE "|" ";" files "${SAME_FILES}")
  list(GET files 0 first)
  list(GET files 1 second)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${first}" "${second}"
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${context}: ${first} and ${second} differ\nstdout:\n${output}")
  endif()
endif()
