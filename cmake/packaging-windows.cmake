# The Windows zip (script/windows: cpack -G ZIP): the programs with the README
# and the licence, in one folder named after the version.
install(FILES README.md LICENSE DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME korvel-converter)
set(CPACK_PACKAGE_VENDOR "the Korvel team")
set(CPACK_PACKAGE_FILE_NAME korvel-converter-${PROJECT_VERSION}-windows-x64)
set(CPACK_STRIP_FILES ON)
include(CPack)
