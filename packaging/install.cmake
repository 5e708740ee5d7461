# What `cmake --install` puts under the prefix, and the packages CPack makes
# of it: on Linux the engine, its book in the data folder, the manual page and
# the engine file xboard reads its list of engines from; on Windows a zip of
# velmo.exe, the book and a README.

if(WIN32)
  install(TARGETS velmo RUNTIME DESTINATION .)
  install(FILES velmo.bk DESTINATION .)
  install(FILES packaging/README-windows.txt DESTINATION . RENAME README.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "velmo-${PROJECT_VERSION}-windows-x86_64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  install(TARGETS velmo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES velmo.bk DESTINATION ${VELMO_INSTALL_DATADIR})
  configure_file(packaging/velmo.6.in velmo.6 @ONLY)  # with this build's folders
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/velmo.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES packaging/velmo.eng DESTINATION ${CMAKE_INSTALL_DATADIR}/games/plugins/xboard)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # velmo_VERSION_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)   # the libraries the engine links, as dpkg finds them
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xboard | polyglot")
  set(CPACK_DEBIAN_PACKAGE_PROVIDES "chess-engine")
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
endif()

set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Velmo developers")
set(CPACK_PACKAGE_CONTACT "the Velmo developers <velmo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small chess engine for XBoard/WinBoard and UCI front ends")
set(CPACK_PACKAGE_DESCRIPTION "Velmo is a small chess engine for the console. It speaks the\
 XBoard/WinBoard protocol and UCI, plays from its opening book, and registers\
 itself with xboard.")
set(CPACK_STRIP_FILES ON)
include(CPack)
