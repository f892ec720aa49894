# A folder of the script's own, made fresh under the temporary folder (TMPDIR
# or /tmp) with a name no other run takes, and a home folder inside it for
# what the script starts: two runs of one build's tests at once, or beside
# another build's, never share a folder, and nothing is written into the build
# tree or the home of the person who runs them. The script removes it at its
# end (nqp_remove_own_folder).
#
#   nqp_make_own_folder(<variable> <prefix>)
function(nqp_make_own_folder variable prefix)
  execute_process(COMMAND mktemp -d --tmpdir "${prefix}-XXXXXX"
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _dir ERROR_VARIABLE _err
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0 OR NOT IS_DIRECTORY "${_dir}")
    message(FATAL_ERROR "no folder of this run's own under the temporary folder: ${_err}")
  endif()
  file(MAKE_DIRECTORY "${_dir}/home")
  set(ENV{HOME} "${_dir}/home")
  set(${variable} "${_dir}" PARENT_SCOPE)
endfunction()

function(nqp_remove_own_folder dir)
  file(REMOVE_RECURSE "${dir}")
endfunction()
