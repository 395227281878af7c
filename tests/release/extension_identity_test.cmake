# What cmake/extension_identity.cmake makes of a packager's settings: the IDs
# the native host admits, the listings the installer offers, the host name.
#   cmake -P tests/release/extension_identity_test.cmake (a ctest).
# Run with -DREFUSE=<case> it applies one configuration that must be refused,
# and fails when it is.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/extension_identity.cmake)

set(_test_key "TESTKEY")
set(_test_id "kimogebjofggccjploiklpolgokpmfdo")
set(_a "aaaabbbbccccddddeeeeffffgggghhhh")
set(_b "ppppoooonnnnmmmmllllkkkkjjjjiiii")

# allow test | domain | chromium IDs (, between) | edge ID | firefox ID | firefox URL | host name | key
set(_refused_release_without_ids "OFF|tovask.com||||||")
set(_refused_release_without_firefox_id "OFF|tovask.com|${_a}||||||")
set(_refused_release_with_test_id "OFF|tovask.com|${_a},${_test_id}||x@tovask.com|||")
set(_refused_release_with_default_firefox_id "OFF|tovask.com|${_a}||launcher@tovask.com|||")
set(_refused_release_with_test_key "OFF|tovask.com|${_a}||x@tovask.com|||${_test_key}")
set(_refused_edge_id_not_admitted "OFF|tovask.com|${_a}|${_b}|x@tovask.com|||")
set(_refused_short_chromium_id "ON|tovask.com|abc||||")
set(_refused_chromium_id_past_p "ON|tovask.com|aaaabbbbccccddddeeeeffffgggghhhz||||")
set(_refused_firefox_id_with_space "ON|tovask.com||x y||||")
set(_refused_firefox_url_http "OFF|tovask.com|${_a}||x@tovask.com|http://example.org/||")
set(_refused_firefox_url_quote "OFF|tovask.com|${_a}||x@tovask.com|https://example.org/\"x||")
set(_refused_host_name_capital "ON|tovask.com|||||Com.tovask.launcher|")
set(_refused_key_not_base64 "ON|tovask.com|||||com.x|a-b")

function(identity prefix case)
  string(REPLACE "|" ";" _f "${case}")
  list(LENGTH _f _n)
  while(_n LESS 8)
    list(APPEND _f "")
    math(EXPR _n "${_n} + 1")
  endwhile()
  foreach(_i RANGE 7)
    list(GET _f ${_i} _v${_i})
  endforeach()
  string(REPLACE "," ";" _v2 "${_v2}")
  zuradidi_extension_identity(R "${_v0}" "${_v1}" "${_v2}" "${_v3}" "${_v4}" "${_v5}" "${_v6}" "${_v7}"
    "${_test_key}" "${_test_id}")
  foreach(_out CHROMIUM_IDS CHROME_ID EDGE_ID EDGE_UPDATE_URL FIREFOX_ID FIREFOX_URL HOST_NAME KEY)
    set(${prefix}_${_out} "${R_${_out}}" PARENT_SCOPE)
  endforeach()
endfunction()

if(DEFINED REFUSE)
  if(NOT DEFINED _refused_${REFUSE})
    message(FATAL_ERROR "no case ${REFUSE}")
  endif()
  # The table cell, not the list it would become, is the case.
  identity(X "${_refused_${REFUSE}}")
  # Accepted: say so by succeeding, which the caller counts as a fault.
  return()
endif()

function(expect what expected actual)
  if(NOT expected STREQUAL actual)
    message(SEND_ERROR "${what}: expected [${expected}], got [${actual}]")
  endif()
endfunction()

set(_chrome_url "https://clients2.google.com/service/update2/crx")
set(_edge_url "https://edge.microsoft.com/extensionwebstorebase/v1/crx")
# settings -> admitted IDs (,) | Chrome offer | Edge offer | Edge update URL | Firefox ID | Firefox page | host name | key
set(_cases
  "ON|tovask.com||||||=>${_test_id}||||launcher@tovask.com||com.tovask.launcher|${_test_key}"
  "ON|play-1.example.org||||||=>${_test_id}||||launcher@play-1.example.org||org.example.play_1.launcher|${_test_key}"
  "ON|tovask.com|${_a}||ff@x|https://x.org/|my.host|K=>${_a}||||ff@x||my.host|K"
  "OFF|tovask.com|${_a}||ff@x|||=>${_a}|${_a}|${_a}|${_chrome_url}|ff@x|https://addons.mozilla.org/firefox/addon/ff@x/|com.tovask.launcher|"
  "OFF|example.org|${_a},${_b}|${_b}|{12-ab}|||=>${_a},${_b}|${_a}|${_b}|${_edge_url}|{12-ab}|https://addons.mozilla.org/firefox/addon/%7B12-ab%7D/|org.example.launcher|"
  "OFF|example.org|${_b},${_a}||a@b|https://shop.example.org/ff?id=1|org.example.x|PUBKEY=>${_b},${_a}|${_b}|${_b}|${_chrome_url}|a@b|https://shop.example.org/ff?id=1|org.example.x|PUBKEY")
foreach(_case IN LISTS _cases)
  string(FIND "${_case}" "=>" _at)
  string(SUBSTRING "${_case}" 0 ${_at} _settings)
  math(EXPR _at "${_at} + 2")
  string(SUBSTRING "${_case}" ${_at} -1 _want)
  string(REPLACE "|" ";" _want "${_want}")
  identity(G "${_settings}")
  string(REPLACE ";" "," G_CHROMIUM_IDS "${G_CHROMIUM_IDS}")
  set(_i 0)
  foreach(_out CHROMIUM_IDS CHROME_ID EDGE_ID EDGE_UPDATE_URL FIREFOX_ID FIREFOX_URL HOST_NAME KEY)
    list(GET _want ${_i} _w)
    expect("${_settings}: ${_out}" "${_w}" "${G_${_out}}")
    math(EXPR _i "${_i} + 1")
  endforeach()
endforeach()

foreach(_refused release_without_ids release_without_firefox_id release_with_test_id
    release_with_default_firefox_id release_with_test_key edge_id_not_admitted short_chromium_id
    chromium_id_past_p firefox_id_with_space firefox_url_http firefox_url_quote host_name_capital
    key_not_base64)
  execute_process(COMMAND ${CMAKE_COMMAND} -DREFUSE=${_refused} -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(_rc EQUAL 0)
    message(SEND_ERROR "${_refused}: accepted, must be refused")
  elseif(NOT _out MATCHES "ZURADIDI_[A-Z_]+")
    message(SEND_ERROR "${_refused}: refused without naming the setting: ${_out}")
  endif()
endforeach()
