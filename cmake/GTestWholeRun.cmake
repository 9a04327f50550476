# Runs a GoogleTest program once for all its cases and reports each case to
# ctest from that run's results, so the interpreter's start-up (about a
# second per process) is paid once per program, not once per case.
#
#   cmake -DRESULTS=<xml> -DWHOLE=ON -P GTestWholeRun.cmake <program>
#     runs the whole program, keeping its results in <xml> only when it
#     exits cleanly; this test passes always, so that its cases still run.
#   cmake -DRESULTS=<xml> -P GTestWholeRun.cmake <program> <gtest args...>
#     ctest's command for one case (gtest_discover_tests puts it in front of
#     the program as the target's CROSSCOMPILING_EMULATOR): reports the case
#     from <xml>; without usable results (no whole run, or one that failed or
#     crashed) it runs the case alone, as a case of its own process would.

# the program and its arguments follow the script's own name
set(args "")
set(after_p -1)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 0 ${last})
  if(CMAKE_ARGV${i} STREQUAL "-P" AND after_p EQUAL -1)
    math(EXPR after_p "${i} + 1")
  elseif(after_p GREATER -1 AND i GREATER after_p)
    list(APPEND args "${CMAKE_ARGV${i}}")
  endif()
endforeach()
list(GET args 0 program)

function(run_alone)
  execute_process(COMMAND ${args} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${program} exited with ${rc}")
  endif()
endfunction()

if(WHOLE)
  file(REMOVE "${RESULTS}")
  execute_process(COMMAND "${program}" --gtest_also_run_disabled_tests
                          "--gtest_output=xml:${RESULTS}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    # a failing program's cases run one by one, each with its own output
    file(REMOVE "${RESULTS}")
    message("${program} exited with ${rc}: its cases run one process each")
  endif()
  return()
endif()

set(filter "")
foreach(arg IN LISTS args)
  if(arg MATCHES "^--gtest_filter=(.*)$")
    set(filter "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(filter STREQUAL "" OR NOT EXISTS "${RESULTS}" OR "${program}" IS_NEWER_THAN "${RESULTS}")
  run_alone()  # also the test discovery's --gtest_list_tests
  return()
endif()

# the filter is "Suite.Case"; gtest names hold no dot of their own
string(FIND "${filter}" "." dot)
string(SUBSTRING "${filter}" 0 ${dot} suite)
math(EXPR dot "${dot} + 1")
string(SUBSTRING "${filter}" ${dot} -1 case)
foreach(var suite case)
  string(REPLACE "&" "&amp;" ${var} "${${var}}")
  string(REPLACE "<" "&lt;" ${var} "${${var}}")
  string(REPLACE ">" "&gt;" ${var} "${${var}}")
  string(REPLACE "\"" "&quot;" ${var} "${${var}}")
endforeach()

file(READ "${RESULTS}" xml)
set(element "")
set(rest "${xml}")
while(element STREQUAL "")
  string(FIND "${rest}" "<testcase name=\"${case}\" " at)
  if(at EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${rest}" ${at} -1 rest)
  string(FIND "${rest}" ">" tag_end)
  string(SUBSTRING "${rest}" 0 ${tag_end} tag)
  if(tag MATCHES " classname=\"([^\"]*)\"" AND CMAKE_MATCH_1 STREQUAL suite)
    if(tag MATCHES "/$")
      set(element "${tag}")
    else()
      string(FIND "${rest}" "</testcase>" body_end)
      string(SUBSTRING "${rest}" 0 ${body_end} element)
    endif()
  endif()
  string(SUBSTRING "${rest}" 1 -1 rest)
endwhile()

# a whole run that exits cleanly has no failures; any case it did not
# complete runs again alone
if(element STREQUAL "" OR NOT element MATCHES " status=\"run\"" OR element MATCHES "<failure")
  run_alone()
elseif(element MATCHES " result=\"skipped\"")
  message("[  SKIPPED ] ${filter}")
else()
  message("[       OK ] ${filter} (in the whole run of ${program})")
endif()
