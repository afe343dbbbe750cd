# Build-time settings: a JSON file given as -DKESTREL_SETTINGS=<path>, compiled into a generated header.
# Without one the app builds unconfigured.
set(KESTREL_SETTINGS "" CACHE FILEPATH "JSON file with the app's build-time settings")

set(KESTREL_SETTINGS_JSON "{}")
if(KESTREL_SETTINGS)
  if(NOT EXISTS "${KESTREL_SETTINGS}")
    message(FATAL_ERROR "KESTREL_SETTINGS file not found: ${KESTREL_SETTINGS}")
  endif()
  file(READ "${KESTREL_SETTINGS}" KESTREL_SETTINGS_JSON)
  string(JSON _kestrel_settings_type ERROR_VARIABLE _kestrel_settings_error TYPE "${KESTREL_SETTINGS_JSON}")
  if(_kestrel_settings_error OR NOT _kestrel_settings_type STREQUAL "OBJECT")
    message(FATAL_ERROR "KESTREL_SETTINGS must hold one JSON object: ${KESTREL_SETTINGS} ${_kestrel_settings_error}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KESTREL_SETTINGS}")
endif()
if(KESTREL_SETTINGS_JSON MATCHES "\\)kestrel_settings\"")
  message(FATAL_ERROR "KESTREL_SETTINGS holds a text that cannot be embedded")
endif()

set(KESTREL_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/kestrel_build_settings.h.in"
               "${KESTREL_GENERATED_DIR}/kestrel_build_settings.h" @ONLY)
