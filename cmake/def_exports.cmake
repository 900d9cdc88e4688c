# Reads the export names of a module definition file: every line that is not
# empty, not a comment (";") and not a LIBRARY or EXPORTS statement. The
# definition file is the one list of exports; the Linux build and the export
# tests read it from here. Usable in project and in script mode.
function(dorvaneu_read_def_exports defFile outVariable)
  file(STRINGS "${defFile}" lines)
  set(names)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^;" OR line MATCHES "^(LIBRARY|EXPORTS)([ \t]|$)")
      continue()
    endif()
    string(REGEX REPLACE "[ \t].*$" "" line "${line}")
    list(APPEND names "${line}")
  endforeach()
  list(SORT names)
  set(${outVariable} "${names}" PARENT_SCOPE)
endfunction()
