# What the Debian package installs beside the two programs, and the package itself
# (script/package: cpack -G DEB).
set(KORVEL_PACKAGE_NAME korvel-converter)
# The day this version was released, for the software centres; move it with the version.
set(KORVEL_RELEASE_DATE 2026-12-22)

set(docdir share/doc/${KORVEL_PACKAGE_NAME})
install(FILES README.md DESTINATION ${docdir})
install(FILES LICENSE DESTINATION ${docdir} RENAME copyright)

install(FILES app/org.korvel.DataConverter.desktop DESTINATION share/applications)
install(FILES app/mainicon.xpm DESTINATION share/icons/hicolor/32x32/apps RENAME korvel-converter.xpm)
install(FILES app/korvel-converter.svg DESTINATION share/icons/hicolor/scalable/apps)
configure_file(app/org.korvel.DataConverter.metainfo.xml.in org.korvel.DataConverter.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/org.korvel.DataConverter.metainfo.xml DESTINATION share/metainfo)
install(FILES cli/tbl2pdb.bash-completion DESTINATION share/bash-completion/completions RENAME tbl2pdb)
install(FILES cli/pdb2tbl.bash-completion DESTINATION share/bash-completion/completions RENAME pdb2tbl)

# Manual pages, compressed as Debian keeps them.
set(manpages)
foreach(page tbl2pdb pdb2tbl korvel-converter)
  configure_file(doc/${page}.1.in man/${page}.1 @ONLY)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 > ${compressed}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 VERBATIM)
  list(APPEND manpages ${compressed})
endforeach()
add_custom_target(manpages ALL DEPENDS ${manpages})
install(FILES ${manpages} DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KORVEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "the Korvel team")
set(CPACK_PACKAGE_CONTACT "the Korvel team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a dated list into a Palm database of birthdays or anniversaries")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Reads a dated text list (*.tbl, one entry a line, Shift-JIS) and writes a Palm OS record database (.pdb) of\n"
  "birthday or anniversary records for the Korvel handheld application, byte for byte as the list holds them.\n"
  "It is one window, korvel-converter, and a command line, tbl2pdb, for scripts and batch use.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its window-system plugins at run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The window's stand-in font, and Qt's own Japanese texts for its dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
