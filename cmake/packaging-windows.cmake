# The Windows zip (script/windows: cpack -G ZIP): the programs with the READMEs,
# the licence and the web page, in one folder named after the version.
install(FILES README.md README.ja.md LICENSE DESTINATION .)
# The web page (script/web), for a computer where nothing may be installed.
set(KORVEL_WEB_PAGE "" CACHE FILEPATH "The web page's HTML file (script/web), shipped in the zip")
if(KORVEL_WEB_PAGE)
  install(FILES ${KORVEL_WEB_PAGE} DESTINATION .)
endif()
# Where the README's link to it leads.
install(FILES doc/format.md DESTINATION doc)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME korvel-converter)
set(CPACK_PACKAGE_VENDOR "the Korvel team")
set(CPACK_PACKAGE_FILE_NAME korvel-converter-${PROJECT_VERSION}-windows-x64)
set(CPACK_STRIP_FILES ON)
include(CPack)
