# The export map's generator on a small header: the names it finds, the version script and the
# list it writes, byte for byte; then a marked line without a name, which must stop the build.
# CMake wraps the report at a width that depends on the path, so its words match across any space.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P export_map_test.cmake
include(${SOURCE_DIR}/cmake/export_map.cmake)
set(here ${SOURCE_DIR}/tests/exports)

ectally_write_export_map(${WORK_DIR}/made.map ${WORK_DIR}/made_names.txt ${here}/declarations.h)
foreach(pair IN ITEMS "made.map=expected.map" "made_names.txt=expected_names.txt")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 made)
  list(GET pair 1 expected)
  file(READ ${WORK_DIR}/${made} made_text)
  file(READ ${here}/${expected} expected_text)
  if(NOT made_text STREQUAL expected_text)
    message(FATAL_ERROR "${made} differs from ${expected}:\n${made_text}")
  endif()
endforeach()

file(WRITE ${WORK_DIR}/nameless.h "ECTALLY_API int;\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -DHEADERS=${WORK_DIR}/nameless.h -DMAP=${WORK_DIR}/nameless.map
          -DNAMES=${WORK_DIR}/nameless.txt -P ${SOURCE_DIR}/cmake/export_map.cmake
  RESULT_VARIABLE status ERROR_VARIABLE report)
if(status EQUAL 0 OR NOT report MATCHES "without[ \t\r\n]+a[ \t\r\n]+function[ \t\r\n]+name")
  message(FATAL_ERROR "a marked line without a name was accepted (status ${status}): ${report}")
endif()
