# What `cmake --install` puts where. The install components are the Debian packages that
# cmake/debian/make-debs.sh makes of them: libectally0 (the shared library), libectally-dev
# (headers, the link libectally.so, the static library, pkg-config and CMake files) and ectally
# (the command line and its manual page); `doc` (the license) goes into plain installs only,
# as each package carries its own copyright file.
include(CMakePackageConfigHelpers)

set(ECTALLY_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ectally)

# Every header of include/ is public and nothing else is: the internal headers of the library's
# folders never leave the source tree.
install(DIRECTORY include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT libectally-dev
  FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/include/ectally_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT libectally-dev)

install(TARGETS ectally EXPORT ectallyTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT libectally0
    NAMELINK_COMPONENT libectally-dev)
install(TARGETS ectally_static EXPORT ectallyStaticTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libectally-dev)
install(TARGETS ectally_cli
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ectally)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)

# The manual page, compressed as Debian keeps them; -n leaves out the time stamp, so the same
# page always gives the same bytes.
set(ECTALLY_MAN_PAGE ${PROJECT_BINARY_DIR}/ectally.1.gz)
add_custom_command(OUTPUT ${ECTALLY_MAN_PAGE}
  COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/doc/ectally.1 ${ECTALLY_MAN_PAGE}
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/ectally.1
  VERBATIM)
add_custom_target(ectally_man_page ALL DEPENDS ${ECTALLY_MAN_PAGE})
install(FILES ${ECTALLY_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ectally)

# The CMake package: find_package(ectally CONFIG) gives ectally::ectally. The imported library
# brings its own dependency on libcrypto, so the package config asks for nothing more. The
# component `static` adds ectally::ectally_static, which does need OpenSSL and Threads found.
install(EXPORT ectallyTargets
  NAMESPACE ectally::
  DESTINATION ${ECTALLY_CMAKE_DIR}
  COMPONENT libectally-dev)
install(EXPORT ectallyStaticTargets
  NAMESPACE ectally::
  DESTINATION ${ECTALLY_CMAKE_DIR}
  COMPONENT libectally-dev)
configure_package_config_file(cmake/ectallyConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ectallyConfig.cmake
  INSTALL_DESTINATION ${ECTALLY_CMAKE_DIR})
# Versions with the same major number share an interface, as they share the library's SONAME.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ectallyConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ectallyConfig.cmake ${PROJECT_BINARY_DIR}/ectallyConfigVersion.cmake
  DESTINATION ${ECTALLY_CMAKE_DIR}
  COMPONENT libectally-dev)

# pkg-config. The prefix is found from where the .pc file lies, so a copy of the install tree
# (a staging directory, an unpacked .deb) describes itself, wherever `--prefix` put it.
# A dynamic link needs only -lectally; `pkg-config --static` adds what libectally.a needs:
# libcrypto (Requires.private), the C++ runtime that a C link leaves out and the threads library.
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ECTALLY_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ECTALLY_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
file(RELATIVE_PATH ECTALLY_PC_UP /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" ECTALLY_PC_UP "${ECTALLY_PC_UP}")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ECTALLY_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  set(ECTALLY_PC_PREFIX "\${pcfiledir}/${ECTALLY_PC_UP}")
endif()
list(TRANSFORM ECTALLY_CXX_RUNTIME PREPEND -l OUTPUT_VARIABLE ECTALLY_PC_CXX_RUNTIME)
list(JOIN ECTALLY_PC_CXX_RUNTIME " " ECTALLY_PC_CXX_RUNTIME)
configure_file(cmake/ectally.pc.in ${PROJECT_BINARY_DIR}/ectally.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ectally.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT libectally-dev)
