# What a packager ships: the version, signing, reproducible and small Windows
# DLLs, the installer's settings and the install rules.
include(${CMAKE_CURRENT_LIST_DIR}/release_names.cmake)

# ---- Version ---------------------------------------------------------------------
# The project version is the one source; a packager may override it on the
# configure line. Windows version resources need four numbers of 16 bits each.
set(ZURADIDI_VERSION "" CACHE STRING "Version of the shipped files, four numbers (empty: the project version)")
if(ZURADIDI_VERSION)
  set(_zv "${ZURADIDI_VERSION}")
else()
  set(_zv "${PROJECT_VERSION}")
endif()
if(NOT _zv MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "ZURADIDI_VERSION '${_zv}' is not four numbers a.b.c.d")
endif()
set(_zv_parts ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
foreach(_n IN LISTS _zv_parts)
  if(_n GREATER 65535)
    message(FATAL_ERROR "ZURADIDI_VERSION '${_zv}': ${_n} does not fit a version resource (at most 65535)")
  endif()
endforeach()
set(ZURADIDI_VERSION_DOTTED "${_zv}")
string(REPLACE ";" "," ZURADIDI_VERSION_RC "${_zv_parts}")
string(REPLACE ";" ", " ZURADIDI_VERSION_RC_TEXT "${_zv_parts}")

# ---- Signing -----------------------------------------------------------------------
set(ZURADIDI_SIGN_COMMAND "" CACHE STRING
  "Command that signs a file in place; %1 stands for the file (empty: nothing is signed)")
if(ZURADIDI_SIGN_COMMAND AND NOT ZURADIDI_SIGN_COMMAND MATCHES "%1")
  message(FATAL_ERROR "ZURADIDI_SIGN_COMMAND must name the file to sign as %1")
endif()
# NSIS quotes the command with backticks.
if(ZURADIDI_SIGN_COMMAND MATCHES "`")
  message(FATAL_ERROR "ZURADIDI_SIGN_COMMAND must not contain a backtick")
endif()

# Signs TARGET's file after every link, with the same command NSIS runs on the installer.
function(zuradidi_sign target)
  if(NOT ZURADIDI_SIGN_COMMAND)
    return()
  endif()
  string(REPLACE "%1" "$<TARGET_FILE:${target}>" _command "${ZURADIDI_SIGN_COMMAND}")
  if(CMAKE_HOST_WIN32)
    set(_shell cmd /c)
  else()
    set(_shell sh -c)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${_shell} "${_command}"
    COMMENT "Signing $<TARGET_FILE_NAME:${target}>" VERBATIM)
endfunction()

# ---- Reproducible builds --------------------------------------------------------------
# Two builds of one commit in different folders must give the same bytes: no
# folder names in the objects, no link time in the PE header.
if(NOT MSVC)
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                      -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
endif()
if(MINGW)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# ---- Size of the shipped Windows DLL ----------------------------------------------------
# Applied to the module alone (zuradidi and zuradidi_core); tests keep their flags.
function(zuradidi_small_module)
  if(NOT MINGW OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  foreach(_t zuradidi zuradidi_core)
    target_compile_options(${_t} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-Os -ffunction-sections -fdata-sections>)
  endforeach()
  target_link_options(zuradidi PRIVATE $<$<CONFIG:Release,MinSizeRel>:-Wl,--gc-sections>)

  # The -posix compilers' runtime brings winpthreads along (its exception
  # allocator and thread-local storage lock through it): about 25 KiB the
  # module never uses, as it starts no threads and takes only Windows mutexes.
  # The win32-model runtime of the same GCC release does without; the module's
  # objects use no C++ thread facility, so they link against either.
  string(REGEX REPLACE "-posix$" "-win32" _win32_cxx "${CMAKE_CXX_COMPILER}")
  if(NOT _win32_cxx STREQUAL CMAKE_CXX_COMPILER AND EXISTS "${_win32_cxx}")
    execute_process(COMMAND "${_win32_cxx}" -print-file-name=libstdc++.a
      OUTPUT_VARIABLE _win32_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
    execute_process(COMMAND "${_win32_cxx}" -dumpversion OUTPUT_VARIABLE _win32_version
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(_rc EQUAL 0 AND IS_ABSOLUTE "${_win32_libstdcxx}" AND _win32_version VERSION_EQUAL CMAKE_CXX_COMPILER_VERSION)
      get_filename_component(_win32_libdir "${_win32_libstdcxx}" DIRECTORY)
      # Searched before the compiler's own folder, so -lstdc++ -lgcc -lgcc_eh come from there.
      target_link_options(zuradidi PRIVATE "-L${_win32_libdir}")
      message(STATUS "zuradidi.dll links the win32-model C++ runtime from ${_win32_libdir}")
    endif()
  endif()

  # libstdc++'s default terminate handler prints the exception's demangled type:
  # the demangler alone is some 40 KiB. A plug-in has no console to print to and
  # std::terminate ends the process either way, so abort() takes its place.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(_u "_")
  else()
    set(_u "")
  endif()
  target_link_options(zuradidi PRIVATE
    "-Wl,--defsym,${_u}_ZN9__gnu_cxx27__verbose_terminate_handlerEv=${_u}abort")
endfunction()

# ---- Installer settings ------------------------------------------------------------
# Where the installer puts the files and what it calls its uninstall entry;
# empty: derived from the company and the domain (cmake/release_names.cmake).
set(ZURADIDI_INSTALL_FOLDER "" CACHE STRING
  "Install folder under Program Files, Vendor\\Product (empty: <company>\\Launcher Plugin, plus the domain unless it is the default)")
set(ZURADIDI_DISPLAY_NAME "" CACHE STRING
  "Installer's name and the uninstall entry's DisplayName (empty: Tovask Launcher Plugin, plus the domain unless it is the default)")
set(ZURADIDI_UNINSTALL_KEY "" CACHE STRING
  "Name of the uninstall entry's key (empty: TovaskLauncherPlugin, plus -<domain> unless it is the default)")

# Writes what the NSIS script needs from this configuration, so a packager's
# configure line reaches the installer without repeating values to makensis.
function(zuradidi_installer_settings)
  zuradidi_installer_names(_names "${ZURADIDI_COMPANY_NAME}" "${ZURADIDI_PRODUCT_WEB_DOMAIN}"
    "${ZURADIDI_INSTALL_FOLDER}" "${ZURADIDI_DISPLAY_NAME}" "${ZURADIDI_UNINSTALL_KEY}")
  zuradidi_nsis_string(NSIS_VERSION "${ZURADIDI_VERSION_DOTTED}")
  zuradidi_nsis_string(NSIS_VENDOR "${ZURADIDI_COMPANY_NAME}")
  zuradidi_nsis_string(NSIS_COPYRIGHT "${ZURADIDI_LEGAL_COPYRIGHT_TEXT}")
  zuradidi_nsis_string(NSIS_CONTACT "${ZURADIDI_CONTACT_ADDRESS}")
  zuradidi_nsis_string(NSIS_HOME_PAGE "${ZURADIDI_HOME_PAGE_URL}")
  zuradidi_nsis_string(NSIS_DOMAIN "${ZURADIDI_PRODUCT_WEB_DOMAIN}")
  zuradidi_nsis_string(NSIS_VENDOR_DIR "${_names_VENDOR_DIR}")
  zuradidi_nsis_string(NSIS_PRODUCT_DIR "${_names_PRODUCT_DIR}")
  zuradidi_nsis_string(NSIS_PRODUCT_NAME "${_names_DISPLAY_NAME}")
  zuradidi_nsis_string(NSIS_UNINST_NAME "${_names_UNINSTALL_KEY}")
  zuradidi_nsis_string(NSIS_NATIVE_HOST_NAME "${ZURADIDI_NATIVE_HOST_NAME}")
  zuradidi_nsis_string(NSIS_LAUNCHER_CLSID "${ZURADIDI_LAUNCHER_CLSID}")
  if(ZURADIDI_SIGN_COMMAND)
    set(NSIS_SIGN "!define /ifndef SIGN_COMMAND `${ZURADIDI_SIGN_COMMAND}`")
  else()
    set(NSIS_SIGN "; no signing command given")
  endif()
  # A release offers its store listings through the browsers' own keys and the finish page.
  if(ZURADIDI_CHROME_STORE_ID)
    zuradidi_nsis_string(_chrome "${ZURADIDI_CHROME_STORE_ID}")
    zuradidi_nsis_string(_chrome_url "${ZURADIDI_CHROME_STORE_UPDATE_URL}")
    zuradidi_nsis_string(_edge "${ZURADIDI_EDGE_STORE_ID}")
    zuradidi_nsis_string(_edge_url "${ZURADIDI_EDGE_UPDATE_URL}")
    zuradidi_nsis_string(_firefox_url "${ZURADIDI_FIREFOX_STORE_URL}")
    string(CONCAT NSIS_STORE
      "!define /ifndef CHROME_EXTENSION_ID ${_chrome}\n"
      "!define /ifndef CHROME_UPDATE_URL ${_chrome_url}\n"
      "!define /ifndef EDGE_EXTENSION_ID ${_edge}\n"
      "!define /ifndef EDGE_UPDATE_URL ${_edge_url}\n"
      "!define /ifndef FIREFOX_ADDON_URL ${_firefox_url}")
  else()
    set(NSIS_STORE "; a test build (ZURADIDI_ALLOW_TEST_EXTENSION): no store listing is offered")
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/tools/installer/zuradidi-settings.nsh.in
    ${CMAKE_BINARY_DIR}/installer/zuradidi-settings.nsh @ONLY)
  zuradidi_administrators_guide("${_names_VENDOR_DIR}\\${_names_PRODUCT_DIR}" "${_names_DISPLAY_NAME}"
    "${_names_UNINSTALL_KEY}")
endfunction()

# docs/administrators.md for this build, shipped beside the installer.
function(zuradidi_administrators_guide folder display_name uninstall_key)
  set(ADMIN_DISPLAY_NAME "${display_name}")
  set(ADMIN_VERSION "${ZURADIDI_VERSION_DOTTED}")
  set(ADMIN_SETUP "zuradidi-setup-${ZURADIDI_VERSION_DOTTED}.exe")
  set(ADMIN_DOMAIN "${ZURADIDI_PRODUCT_WEB_DOMAIN}")
  set(ADMIN_HOST_NAME "${ZURADIDI_NATIVE_HOST_NAME}")
  set(ADMIN_FOLDER "${folder}")
  set(ADMIN_UNINSTALL_KEY "${uninstall_key}")
  set(ADMIN_FIREFOX_ID "${ZURADIDI_FIREFOX_EXTENSION_ID}")
  string(REPLACE "{" "%7B" ADMIN_FIREFOX_ID_URL "${ZURADIDI_FIREFOX_EXTENSION_ID}")
  string(REPLACE "}" "%7D" ADMIN_FIREFOX_ID_URL "${ADMIN_FIREFOX_ID_URL}")
  list(TRANSFORM ZURADIDI_CHROMIUM_EXTENSION_IDS REPLACE "(.+)" "`\\1`" OUTPUT_VARIABLE _ids)
  list(JOIN _ids ", " ADMIN_CHROMIUM_IDS)
  if(ZURADIDI_CHROME_STORE_ID)
    set(ADMIN_BUILD_KIND "")
    set(ADMIN_CHROME_ID "`${ZURADIDI_CHROME_STORE_ID}`")
    set(ADMIN_EDGE_ID "`${ZURADIDI_EDGE_STORE_ID}` (`${ZURADIDI_EDGE_UPDATE_URL}`)")
    set(ADMIN_FIREFOX_URL "<${ZURADIDI_FIREFOX_STORE_URL}>")
    set(ADMIN_CHROME_POLICY_ID "${ZURADIDI_CHROME_STORE_ID}")
    set(ADMIN_EDGE_POLICY_ID "${ZURADIDI_EDGE_STORE_ID}")
    set(ADMIN_EDGE_POLICY_URL "${ZURADIDI_EDGE_UPDATE_URL}")
    string(CONCAT ADMIN_EXTERNAL_KEYS
      "The installer also offers the extension to the user through the browsers' own keys, "
      "removed again by its uninstaller while they are still its own:\n\n"
      "| Key | `update_url` |\n|---|---|\n"
      "| `Software\\Google\\Chrome\\Extensions\\${ZURADIDI_CHROME_STORE_ID}` | `${ZURADIDI_CHROME_STORE_UPDATE_URL}` |\n"
      "| `Software\\Microsoft\\Edge\\Extensions\\${ZURADIDI_EDGE_STORE_ID}` | `${ZURADIDI_EDGE_UPDATE_URL}` |\n\n"
      "The browser asks the user to enable it at its next start. For Firefox, an interactive "
      "install's last page offers the add-on's page, <${ZURADIDI_FIREFOX_STORE_URL}>.")
  else()
    string(CONCAT ADMIN_BUILD_KIND "\n**A test build** (`ZURADIDI_ALLOW_TEST_EXTENSION`): its host admits the "
      "repository's test extension, and it offers no store listing. Do not deploy it.")
    set(ADMIN_CHROME_ID "none (test build)")
    set(ADMIN_EDGE_ID "none (test build)")
    set(ADMIN_FIREFOX_URL "none (test build)")
    set(ADMIN_CHROME_POLICY_ID "<Chrome Web Store ID>")
    set(ADMIN_EDGE_POLICY_ID "<Edge Add-ons ID>")
    set(ADMIN_EDGE_POLICY_URL "${ZURADIDI_EDGE_STORE_UPDATE_URL}")
    set(ADMIN_EXTERNAL_KEYS "This test build writes no external-extension keys.")
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/docs/administrators.md.in ${CMAKE_BINARY_DIR}/docs/administrators.md @ONLY)
endfunction()

# ---- Install rules -------------------------------------------------------------------
include(GNUInstallDirs)
if(WIN32)
  set(_plugindir_default "plugins")
else()
  # Where Linux browsers look for system-wide NPAPI plug-ins.
  set(_plugindir_default "lib/mozilla/plugins")
endif()
set(ZURADIDI_INSTALL_PLUGINDIR "${_plugindir_default}" CACHE STRING "Folder (under the prefix) cmake --install puts the module in")
if(WIN32)
  set(_hostdir_default "host")
else()
  set(_hostdir_default "lib/tovask-launcher-host")
endif()
set(ZURADIDI_INSTALL_HOSTDIR "${_hostdir_default}" CACHE STRING "Folder cmake --install puts the native host in")
# Where each browser looks for system-wide native messaging hosts (Linux); relative ones are under the prefix.
set(ZURADIDI_INSTALL_CHROMIUM_HOSTS_DIR "etc/chromium/native-messaging-hosts" CACHE STRING
  "Folder of Chromium's native host manifests")
set(ZURADIDI_INSTALL_CHROME_HOSTS_DIR "etc/opt/chrome/native-messaging-hosts" CACHE STRING
  "Folder of Chrome's native host manifests")
set(ZURADIDI_INSTALL_FIREFOX_HOSTS_DIR "lib/mozilla/native-messaging-hosts" CACHE STRING
  "Folder of Firefox's native host manifests")

function(zuradidi_install_rules)
  install(TARGETS zuradidi
    RUNTIME DESTINATION ${ZURADIDI_INSTALL_PLUGINDIR} COMPONENT plugin
    LIBRARY DESTINATION ${ZURADIDI_INSTALL_PLUGINDIR} COMPONENT plugin
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development EXCLUDE_FROM_ALL)
endfunction()
