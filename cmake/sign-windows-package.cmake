# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) once the programs are installed and
# stripped into its staging folder, so that the zip holds them signed: a strip
# after signing would break the signatures. Without a certificate they stay
# unsigned (script/windows says so).
if(NOT "$ENV{KORVEL_SIGN_PKCS12}" STREQUAL "")
  file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe")
  execute_process(COMMAND bash ${CPACK_KORVEL_SOURCE_DIR}/script/sign_windows ${CPACK_KORVEL_HOMEPAGE} ${programs}
    COMMAND_ERROR_IS_FATAL ANY)
endif()
