# Run by CPack on the staged files: strips the programs as Debian's own
# packages are stripped, the compiler's .comment and .note sections included.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
if(NOT programs)
  message(FATAL_ERROR "no programs to strip in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_KORVEL_STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded
    ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
