# The names and texts cmake/release_names.cmake derives from a packager's
# settings: cmake -P tests/release/release_names_test.cmake (a ctest).
# Run with -DREFUSE=<case> it applies one setting that must be refused, and
# fails when it is.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/release_names.cmake)

set(_refused_folder_one_part "Plugin")
set(_refused_folder_three_parts "A\\B\\C")
set(_refused_folder_reserved_character "A\\B?")
set(_refused_folder_trailing_dot "A.\\B")
set(_refused_key_with_backslash "Tovask\\Plugin")
set(_refused_blank_display_name "  ")
if(DEFINED REFUSE)
  set(_folder "")
  set(_display "")
  set(_key "")
  if(REFUSE MATCHES "^folder_")
    set(_folder "${_refused_${REFUSE}}")
  elseif(REFUSE MATCHES "^key_")
    set(_key "${_refused_${REFUSE}}")
  else()
    set(_display "${_refused_${REFUSE}}")
  endif()
  zuradidi_installer_names(N Tovask example.org "${_folder}" "${_display}" "${_key}")
  return()
endif()

function(expect what expected actual)
  if(NOT expected STREQUAL actual)
    message(SEND_ERROR "${what}: expected [${expected}], got [${actual}]")
  endif()
endfunction()

# company | domain | folder | display name | uninstall key ->
#   vendor folder | product folder | display name | uninstall key
set(_cases
  "Tovask|tovask.com||||Tovask|Launcher Plugin|Tovask Launcher Plugin|TovaskLauncherPlugin"
  "Tovask|example.org||||Tovask|Launcher Plugin (example.org)|Tovask Launcher Plugin (example.org)|TovaskLauncherPlugin-example.org"
  "Example Games|play.example.org||||Example Games|Launcher Plugin (play.example.org)|Tovask Launcher Plugin (play.example.org)|TovaskLauncherPlugin-play.example.org"
  "Société \"Jeux\" ©: A/B.|example.org||||Société Jeux © AB|Launcher Plugin (example.org)|Tovask Launcher Plugin (example.org)|TovaskLauncherPlugin-example.org"
  "\"?*\"|example.org||||example.org|Launcher Plugin (example.org)|Tovask Launcher Plugin (example.org)|TovaskLauncherPlugin-example.org"
  "Tovask|example.org|Acme\\Games Plug-in|Acme \"Plug\"|AcmePlug|Acme|Games Plug-in|Acme \"Plug\"|AcmePlug")
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _f "${_case}")
  list(GET _f 0 _company)
  list(GET _f 1 _domain)
  list(GET _f 2 _folder)
  list(GET _f 3 _display)
  list(GET _f 4 _key)
  zuradidi_installer_names(N "${_company}" "${_domain}" "${_folder}" "${_display}" "${_key}")
  list(GET _f 5 _want)
  expect("${_company}/${_domain}: vendor folder" "${_want}" "${N_VENDOR_DIR}")
  list(GET _f 6 _want)
  expect("${_company}/${_domain}: product folder" "${_want}" "${N_PRODUCT_DIR}")
  list(GET _f 7 _want)
  expect("${_company}/${_domain}: display name" "${_want}" "${N_DISPLAY_NAME}")
  list(GET _f 8 _want)
  expect("${_company}/${_domain}: uninstall key" "${_want}" "${N_UNINSTALL_KEY}")
endforeach()

zuradidi_legal_copyright(_c "" "Société ©")
expect("copyright follows the company" "Copyright (C) 2026 Société ©" "${_c}")
zuradidi_legal_copyright(_c "(c) Someone Else" "Société ©")
expect("a copyright given is kept" "(c) Someone Else" "${_c}")

# value | resource script form | NSIS form
set(_quoting
  "Tovask|\"Tovask\"|\"Tovask\""
  "Société \"Q\" ©|\"Société \"\"Q\"\" ©\"|\"Société $\\\"Q$\\\" ©\""
  "a\\b $x|\"a\\\\b $x\"|\"a\\b $$x\"")
foreach(_case IN LISTS _quoting)
  string(REPLACE "|" ";" _f "${_case}")
  list(GET _f 0 _value)
  list(GET _f 1 _want_rc)
  list(GET _f 2 _want_nsis)
  zuradidi_rc_string(_rc "${_value}")
  expect("resource script string of ${_value}" "${_want_rc}" "${_rc}")
  zuradidi_nsis_string(_nsis "${_value}")
  expect("NSIS string of ${_value}" "${_want_nsis}" "${_nsis}")
endforeach()

foreach(_refused folder_one_part folder_three_parts folder_reserved_character folder_trailing_dot
    key_with_backslash blank_display_name)
  execute_process(COMMAND ${CMAKE_COMMAND} -DREFUSE=${_refused} -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
  if(_rc EQUAL 0)
    message(SEND_ERROR "${_refused}: accepted, must be refused")
  endif()
endforeach()
