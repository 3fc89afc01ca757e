# scratch_dir.cmake - makes a new folder of one ctest entry's own.
#
# include() it, then brivanto_scratch_dir(OUT WORK STEM): OUT names a new,
# empty folder WORK/STEM-XXXXXX that no other entry writes in; a failure
# to make it stops the script.

# Makes the folder and leaves its path in out_dir.
function(brivanto_scratch_dir out_dir work stem)
  file(MAKE_DIRECTORY ${work})
  execute_process(COMMAND mktemp -d ${work}/${stem}-XXXXXX
    OUTPUT_VARIABLE dir RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "${stem}: cannot make a folder under ${work}")
  endif()
  set(${out_dir} "${dir}" PARENT_SCOPE)
endfunction()
