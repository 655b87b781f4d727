# The version resource of a Windows program, from the project's one version:
#   korvel_version_resource(TARGET DESCRIPTION)
function(korvel_version_resource target description)
  set(KORVEL_PROGRAM ${target})
  set(KORVEL_DESCRIPTION ${description})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
