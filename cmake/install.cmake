# What `make install` puts in place, and the Debian package made of the same
# (`make deb`): both programs, stripped, their manual pages, compressed as
# Debian keeps them (man reads them either way), and the license.
include(GNUInstallDirs)
install(TARGETS korvel tamsel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(KT_MAN_PAGES)
foreach(page korvel.1 tamsel.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/docs/${page} > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}
    VERBATIM)
  list(APPEND KT_MAN_PAGES ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${KT_MAN_PAGES})
install(FILES ${KT_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The license, where Debian keeps a package's copyright.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/korvel-tamsel RENAME copyright)

set(KT_PACKAGE_MAINTAINER "korvel and tamsel maintainers <maintainers@users.noreply.c-seed-dea00aa3.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel-tamsel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pop-up menu and delayed command for shell scripts")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "korvel pops up a framed menu over what the terminal shows; the number of\n"
  "the picked line becomes its exit status, so the calling script branches\n"
  "on it.\n"
  "\n"
  "tamsel waits until a time of day, showing the clock, then runs a command\n"
  "through the shell.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KT_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends (libc6) from the libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
