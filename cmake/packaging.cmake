# What the Debian package installs beside the three programs (debian/ builds it
# with debhelper: script/package).
set(KORVEL_PACKAGE_NAME korvel-converter)
# The day this version was released, for the software centres and the manual
# pages; move it with the version, and give debian/changelog's entry the same
# day (the test debian_changelog_matches_the_release checks).
set(KORVEL_RELEASE_DATE 2026-12-22)

set(docdir share/doc/${KORVEL_PACKAGE_NAME})
# The README without its screenshots, which the package does not carry: the
# table of pictures at its top goes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md LICENSE)
file(READ README.md readme)
string(REGEX REPLACE "\n\\|[^\n]*\\|\n\\|(---\\|)+\n(\\| !\\[[^\n]*\n)+" "" readme "${readme}")
if(readme MATCHES "!\\[")
  message(FATAL_ERROR "README.md shows a picture that the package would not carry")
endif()
# The format reference stands beside the README there (Debian's doc folders
# hold no doc/ of their own), so the links between the two lose their folder.
string(REPLACE "](doc/format.md" "](format.md" readme "${readme}")
# The pages for developers (the guide, the performance history) stay with the
# source: their links become plain text.
string(REGEX REPLACE "\\[([^]\n]*)\\]\\(doc/(developing|performance)\\.md\\)" "\\1" readme "${readme}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/README.md "${readme}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.md DESTINATION ${docdir})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS doc/format.md)
file(READ doc/format.md format)
string(REPLACE "](../README.md" "](README.md" format "${format}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/format.md "${format}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/format.md DESTINATION ${docdir})

# The Japanese README has no pictures and links only to the README beside it.
install(FILES README.ja.md DESTINATION ${docdir})

install(FILES app/org.korvel.DataConverter.desktop DESTINATION share/applications)
install(FILES app/korvel-converter.mime.xml DESTINATION share/mime/packages RENAME korvel-converter.xml)
install(FILES app/mainicon.xpm DESTINATION share/icons/hicolor/32x32/apps RENAME korvel-converter.xpm)
install(FILES app/korvel-converter.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(png IN LISTS KORVEL_ICON_PNGS)
  get_filename_component(size ${png} NAME_WE)
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME korvel-converter.png)
endforeach()
configure_file(app/org.korvel.DataConverter.metainfo.xml.in org.korvel.DataConverter.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/org.korvel.DataConverter.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PROJECT_BINARY_DIR}/cli/tbl2pdb.bash-completion DESTINATION share/bash-completion/completions RENAME tbl2pdb)
install(FILES ${PROJECT_BINARY_DIR}/cli/pdb2tbl.bash-completion DESTINATION share/bash-completion/completions RENAME pdb2tbl)

# Manual pages, compressed as Debian keeps them: the English ones, and the
# Japanese ones made from them by po4a with the translations in doc/man.ja.po
# (a paragraph not translated yet stays English there).
find_program(KORVEL_PO4A_TRANSLATE po4a-translate REQUIRED)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS doc/man.ja.po)
set(manpages)
set(manpages_ja)
foreach(page tbl2pdb pdb2tbl korvel-converter)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS doc/${page}.1.in)
  execute_process(COMMAND ${KORVEL_PO4A_TRANSLATE} -f man -M UTF-8 -L UTF-8 -k 0
      -m ${CMAKE_CURRENT_SOURCE_DIR}/doc/${page}.1.in -p ${CMAKE_CURRENT_SOURCE_DIR}/doc/man.ja.po
      -l ${CMAKE_CURRENT_BINARY_DIR}/man/ja/${page}.1.in
    OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  # groff breaks Japanese between characters only with its Japanese macros;
  # without them a sentence runs past the margin. Justified, the few spaces
  # would stretch wide: the lines keep a ragged right edge.
  file(READ ${CMAKE_CURRENT_BINARY_DIR}/man/ja/${page}.1.in japanese)
  string(REGEX REPLACE "(\n\\.TH [^\n]*\n)" "\\1.mso ja.tmac\n.ad l\n" japanese "${japanese}")
  if(NOT japanese MATCHES "\n\\.mso ja\\.tmac\n")
    message(FATAL_ERROR "the Japanese ${page}(1) has no .TH line")
  endif()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/man/ja/${page}.1.in "${japanese}")
  foreach(language en ja)
    if(language STREQUAL en)
      set(source doc/${page}.1.in)
      set(folder man)
    else()
      set(source ${CMAKE_CURRENT_BINARY_DIR}/man/ja/${page}.1.in)
      set(folder man/ja)
    endif()
    configure_file(${source} ${folder}/${page}.1 @ONLY)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${folder}/${page}.1.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/${folder}/${page}.1 > ${compressed}
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${folder}/${page}.1 VERBATIM)
    if(language STREQUAL en)
      list(APPEND manpages ${compressed})
    else()
      list(APPEND manpages_ja ${compressed})
    endif()
  endforeach()
endforeach()
add_custom_target(manpages ALL DEPENDS ${manpages} ${manpages_ja})
install(FILES ${manpages} DESTINATION share/man/man1)
install(FILES ${manpages_ja} DESTINATION share/man/ja/man1)

# The web page (script/web), which converts in any browser from this folder.
set(KORVEL_WEB_PAGE "" CACHE FILEPATH "The web page's HTML file (script/web), shipped in the package")
if(KORVEL_WEB_PAGE)
  install(FILES ${KORVEL_WEB_PAGE} DESTINATION share/${KORVEL_PACKAGE_NAME})
endif()
