# The exported names come from one place: the ECTALLY_API lines of the public headers. From
# them this writes the linker's version script (the only dynamic symbols of libectally.so and of
# the executable) and the plain list of names, one a line, that the symbol tests compare with.
#
# Included by the build, it offers ectally_write_export_map(); run as a script
#   cmake -DHEADERS="a.h;b.h" -DMAP=out.map -DNAMES=out.txt -P export_map.cmake
# it does the same for the headers given (the generator's own test uses that).

# Every declaration that is exported starts its line with ECTALLY_API, and its name is the last
# word before the opening parenthesis on that same line, as the headers are written.
function(ectally_exported_names out_var)
  set(names "")
  foreach(header IN LISTS ARGN)
    file(STRINGS "${header}" lines REGEX "^ECTALLY_API ")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^ECTALLY_API [^(]*[ *]([A-Za-z_][A-Za-z0-9_]*)\\(")
        message(FATAL_ERROR "${header}: an ECTALLY_API line without a function name before its "
                            "parenthesis: ${line}")
      endif()
      list(APPEND names "${CMAKE_MATCH_1}")
    endforeach()
  endforeach()
  list(SORT names)
  set(duplicates ${names})
  list(REMOVE_DUPLICATES names)
  list(LENGTH duplicates declared)
  list(LENGTH names distinct)
  if(NOT declared EQUAL distinct)
    message(FATAL_ERROR "a name is declared ECTALLY_API twice in: ${ARGN}")
  endif()
  if(names STREQUAL "")
    message(FATAL_ERROR "no ECTALLY_API declaration in: ${ARGN}")
  endif()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# Writes the version script `map` and the list `names_file`; a file whose text is unchanged is
# left untouched, so that nothing relinks for a configure run alone.
function(ectally_write_export_map map names_file)
  ectally_exported_names(names ${ARGN})
  set(globals "")
  foreach(name IN LISTS names)
    string(APPEND globals "    ${name};\n")
  endforeach()
  list(JOIN names "\n" listed)
  file(CONFIGURE OUTPUT "${map}" CONTENT
"/* Made by cmake/export_map.cmake from the ECTALLY_API lines of the public headers. */
{
  global:
${globals}  local: *;
};
" @ONLY)
  file(CONFIGURE OUTPUT "${names_file}" CONTENT "${listed}\n" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED HEADERS OR NOT DEFINED MAP OR NOT DEFINED NAMES)
    message(FATAL_ERROR "usage: cmake -DHEADERS=\"a.h;b.h\" -DMAP=out.map -DNAMES=out.txt -P "
                        "export_map.cmake")
  endif()
  ectally_write_export_map("${MAP}" "${NAMES}" ${HEADERS})
endif()
