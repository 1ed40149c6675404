# Run with -DPROGRAM=... -DMODULE=... -DFORBIDDEN=regex: PROGRAM must load no
# library matching FORBIDDEN at start, directly or through another library,
# while MODULE (where those libraries belong) does load them (which also shows
# that the check sees them at all).
function(libraries_of file out)
  execute_process(COMMAND ldd ${file} OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd ${file} failed (${rc}): ${err}")
  endif()
  string(REGEX MATCHALL "[^\n]*(${FORBIDDEN})[^\n]*" hits "${text}")
  set(${out} "${hits}" PARENT_SCOPE)
endfunction()

libraries_of(${MODULE} in_module)
if(NOT in_module)
  message(FATAL_ERROR "${MODULE} loads no library matching ${FORBIDDEN}: the check sees nothing")
endif()
libraries_of(${PROGRAM} in_program)
if(in_program)
  string(REPLACE ";" "\n" in_program "${in_program}")
  message(FATAL_ERROR "${PROGRAM} loads at start what only its module needs:\n${in_program}")
endif()
