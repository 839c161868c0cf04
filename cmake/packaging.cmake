# The downloads, made by CPack from the install rules (./dev.sh package):
#   Linux:   korvane_<version>_amd64.deb  korvane, korvane-cli, the desktop entry, the icons,
#            the README and the licence; the libraries it needs found by dpkg-shlibdeps.
#   Windows: korvane-<version>-windows-x64.zip  korvane.exe, korvane-cli.exe, README.txt and
#            the licence, in one folder.
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Patch librarian for the Yamaha DX9 synthesizer")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME korvane-${PROJECT_VERSION}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/README-windows.txt DESTINATION .
          RENAME README.txt)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
else()
  include(GNUInstallDirs)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Korvane developers <korvane@example.org>")
  # The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the text below it.
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Korvane loads SysEx voice dumps of the DX7/DX9 family and of the four-operator\n"
      "family (DX11, DX21, DX27, DX100, TX81Z), shows which voices the DX9 can load,\n"
      "builds a set of up to 20 voices and sends it to the DX9 over MIDI. It also\n"
      "receives the DX9's voices as a backup. The package holds the Qt window\n"
      "(korvane) and the command-line tool (korvane-cli).")
  # The libraries the programs link, found by dpkg-shlibdeps; ALSA is loaded with dlopen on
  # first use, so no tool finds it: it is declared here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libasound2 | libasound2t64")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # Debian's documentation folder: README, the copyright file (the licence by its common
  # name, as Debian keeps the GPL once) and the changelog of a native package.
  set(korvane_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/korvane)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
          DESTINATION ${korvane_doc_dir})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in
                 ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
  set(korvane_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(
    OUTPUT ${korvane_changelog}
    COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/packaging/changelog > ${korvane_changelog}
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog)
  add_custom_target(korvane_changelog ALL DEPENDS ${korvane_changelog})
  install(FILES ${korvane_changelog} DESTINATION ${korvane_doc_dir})
endif()

include(CPack)
