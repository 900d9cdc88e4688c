# run_step(<what> <command>...), for the scripts that run with cmake -P (the
# checks of tests/ and tools/release.sh): runs the command and fails the
# script, naming <what> and showing the command's output, unless it
# succeeds; the output is left in stepOutput.
function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
  set(stepOutput "${output}" PARENT_SCOPE)
endfunction()
