# Run by cmake --install: the installed manifests name the program where this
# install puts it (the prefix is known only now).
set(_path "${HOST_INSTALL_DIR}/${HOST_FILE}")
if(NOT IS_ABSOLUTE "${_path}")
  set(_path "${CMAKE_INSTALL_PREFIX}/${_path}")
endif()
string(REPLACE "\\" "\\\\" _path "${_path}")
string(REPLACE "\"" "\\\"" _path "${_path}")
set(HOST_MANIFEST_PATH "${_path}")
foreach(_form chromium firefox)
  configure_file("${MANIFEST_DIR}/${_form}.json.in" "${MANIFEST_DIR}/${_form}/${HOST_NAME}.json" @ONLY)
endforeach()
