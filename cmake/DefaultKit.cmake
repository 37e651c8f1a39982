# The default kit, written by drumdice-kit synth at build time and installed where drumdice
# looks for a kit: share/drumdice/kit under the prefix. The sanitizer and fuzzer builds are
# for finding faults, not for shipping, and leave it out.
if(TARGET drumdice-kit AND NOT DRUMDICE_SANITIZE AND NOT DRUMDICE_FUZZERS)
  set(DRUMDICE_DEFAULT_KIT_DIR ${PROJECT_BINARY_DIR}/default-kit)
  set(default_kit_stamp ${PROJECT_BINARY_DIR}/default-kit.stamp)
  add_custom_command(
    OUTPUT ${default_kit_stamp}
    COMMAND drumdice-kit synth ${DRUMDICE_DEFAULT_KIT_DIR} > /dev/null
    COMMAND ${CMAKE_COMMAND} -E touch ${default_kit_stamp}
    DEPENDS drumdice-kit
    COMMENT "Writing the default kit into default-kit/"
    VERBATIM)
  add_custom_target(default_kit ALL DEPENDS ${default_kit_stamp})
  install(DIRECTORY ${DRUMDICE_DEFAULT_KIT_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/drumdice/kit)
endif()
