# The Windows zip (script/windows: cpack -G ZIP): the programs with the READMEs,
# the licences and the web page, in one folder named after the version; the
# installer (cmake/windows-installer.cmake, wixl) is made from the zip's files.
install(FILES README.ja.md LICENSE DESTINATION .)
# The README's pictures go with it, so that every link in it leads to a file of
# the zip; the pages for developers (the guide, the performance history) stay
# with the source, their links plain text.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md)
file(READ README.md readme)
string(REGEX REPLACE "\\[([^]\n]*)\\]\\(doc/(developing|performance)\\.md\\)" "\\1" readme "${readme}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/README.md "${readme}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.md DESTINATION .)
file(GLOB pictures doc/*.png)
install(FILES doc/format.md ${pictures} DESTINATION doc)

# The README that Notepad opens, from README.md.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/README.txt
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows_readme.py
    ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${PROJECT_VERSION} ${CMAKE_CURRENT_BINARY_DIR}/README.txt
  DEPENDS cmake/windows_readme.py README.md VERBATIM)
add_custom_target(korvel_windows_readme ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/README.txt)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)

# The static runtime's notices, as Debian's MinGW-w64 packages give them: the
# MinGW-w64 runtime with winpthreads, and GCC's runtime (libgcc, libstdc++)
# with its runtime library exception. CRLF, for Notepad.
set(KORVEL_MINGW_NOTICES
  mingw-w64-runtime=/usr/share/doc/mingw-w64-x86-64-dev/copyright
  gcc-runtime=/usr/share/doc/gcc-mingw-w64-base/copyright
  CACHE STRING "NAME=FILE of each notice of the runtime linked into the programs")
foreach(notice IN LISTS KORVEL_MINGW_NOTICES)
  string(REGEX MATCH "^([^=]+)=(.+)$" matched "${notice}")
  if(NOT matched OR NOT EXISTS "${CMAKE_MATCH_2}")
    message(FATAL_ERROR "No notice of the runtime at \"${notice}\" (KORVEL_MINGW_NOTICES)")
  endif()
  set(name ${CMAKE_MATCH_1})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_MATCH_2})
  file(READ ${CMAKE_MATCH_2} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/licenses/${name}.txt "${text}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/licenses/${name}.txt DESTINATION licenses)
endforeach()

# The web page (script/web), for a computer where nothing may be installed.
set(KORVEL_WEB_PAGE "" CACHE FILEPATH "The web page's HTML file (script/web), shipped in the zip")
if(KORVEL_WEB_PAGE)
  install(FILES ${KORVEL_WEB_PAGE} DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME korvel-converter)
set(CPACK_PACKAGE_VENDOR "the Korvel team")
set(CPACK_PACKAGE_FILE_NAME korvel-converter-${PROJECT_VERSION}-windows-x64)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/sign-windows-package.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/windows-installer.cmake)
set(CPACK_KORVEL_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_KORVEL_VERSION ${PROJECT_VERSION})
set(CPACK_KORVEL_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
include(CPack)
