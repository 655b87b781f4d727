# Run by CPack (CPACK_POST_BUILD_SCRIPTS) once the zip is made: the installer,
# built by wixl from the zip's files (so it holds what the zip holds, signed
# already), beside the zip, and signed in turn when a certificate is given.
list(FILTER CPACK_PACKAGE_FILES INCLUDE REGEX "\\.zip$")
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${zip} NAME_WLE)
  set(work ${CPACK_TOPLEVEL_DIRECTORY}/installer)
  file(REMOVE_RECURSE ${work})
  file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${work})
  find_program(wixl wixl REQUIRED)
  find_program(python3 python3 REQUIRED)
  # Where the zip goes once this script is done (cpack -B).
  set(msi ${CPACK_PACKAGE_DIRECTORY}/${name}.msi)
  execute_process(COMMAND ${python3} ${CPACK_KORVEL_SOURCE_DIR}/cmake/windows_installer.py ${name}
      ${CPACK_KORVEL_VERSION} ${CPACK_KORVEL_HOMEPAGE} installer.wxs
    COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY ${work})
  execute_process(COMMAND ${wixl} --arch x64 -o ${msi} installer.wxs
    COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY ${work})
  if(NOT "$ENV{KORVEL_SIGN_PKCS12}" STREQUAL "")
    execute_process(COMMAND bash ${CPACK_KORVEL_SOURCE_DIR}/script/sign_windows ${CPACK_KORVEL_HOMEPAGE} ${msi}
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
  message(STATUS "Installer: ${msi}")
endforeach()
