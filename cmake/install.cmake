# What `cmake --install` puts where, and the Debian package made of the same files.
include(CMakePackageConfigHelpers)

set(ECTALLY_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ectally)

# Every header of include/ is public and nothing else is: the internal headers of front/,
# election/ and group/ never leave the source tree.
install(DIRECTORY include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT ectally
  FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/include/ectally_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT ectally)

install(TARGETS ectally EXPORT ectallyTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ectally)
install(TARGETS ectally_cli
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ectally)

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
# brings its own dependency on libcrypto, so the package config asks for nothing more.
install(EXPORT ectallyTargets
  NAMESPACE ectally::
  DESTINATION ${ECTALLY_CMAKE_DIR}
  COMPONENT ectally)
configure_package_config_file(cmake/ectallyConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ectallyConfig.cmake
  INSTALL_DESTINATION ${ECTALLY_CMAKE_DIR})
# Versions with the same major number share an interface, as they share the library's SONAME.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ectallyConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ectallyConfig.cmake ${PROJECT_BINARY_DIR}/ectallyConfigVersion.cmake
  DESTINATION ${ECTALLY_CMAKE_DIR}
  COMPONENT ectally)

# pkg-config. The prefix is found from where the .pc file lies, so a copy of the install tree
# (a staging directory, an unpacked .deb) describes itself, wherever `--prefix` put it.
# Libs.private names what a static link would add; a dynamic link needs only -lectally.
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
configure_file(cmake/ectally.pc.in ${PROJECT_BINARY_DIR}/ectally.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ectally.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT ectally)

# The Debian package (cpack -G DEB, or `make deb`): one package with the library, the
# executable, the headers and the manual page. dpkg-shlibdeps declares the packages of the
# libraries they load: libssl3 for libcrypto, and the C and C++ runtimes.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ectally)
set(CPACK_PACKAGE_VENDOR ectally)
set(CPACK_PACKAGE_CONTACT "ectally developers <ectally@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "count encrypted votes without decrypting any ballot")
set(CPACK_PACKAGE_DESCRIPTION
  "ectally adds ballots encrypted with exponential ElGamal in G1 of BN254\n\
and counts them with the partial decryptions of all trustees, without\n\
ever opening a single ballot. This package holds the shared library,\n\
its C headers, pkg-config and CMake files, the ectally command line\n\
for the public steps of an election, and its manual page.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
