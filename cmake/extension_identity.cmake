# Which extensions a build's native host admits, and which store listings its
# installer offers: worked out from the packager's settings. No build commands
# here, so `cmake -P` can load it (tests/release/extension_identity_test.cmake).
#
# A release admits the store IDs the publisher was given and nothing else: the
# repository's test key is public, so a host that admitted its ID would answer
# any extension built with it. Only ZURADIDI_ALLOW_TEST_EXTENSION=ON, which the
# test presets set, admits the test key and the default Firefox ID; such a
# build offers nothing through the browsers' own keys.
include(${CMAKE_CURRENT_LIST_DIR}/native_host_name.cmake)

# Where Chrome and Edge fetch an extension offered through their external-extension keys.
set(ZURADIDI_CHROME_STORE_UPDATE_URL "https://clients2.google.com/service/update2/crx")
set(ZURADIDI_EDGE_STORE_UPDATE_URL "https://edge.microsoft.com/extensionwebstorebase/v1/crx")

# The add-on ID a test build gives the Firefox package: one per domain, like the host name.
function(zuradidi_default_firefox_extension_id out domain)
  set(${out} "launcher@${domain}" PARENT_SCOPE)
endfunction()

# The add-on's page in Mozilla's store, which finds an add-on by its ID as well as by its name.
function(zuradidi_default_firefox_addon_url out firefox_id)
  string(REPLACE "{" "%7B" firefox_id "${firefox_id}")
  string(REPLACE "}" "%7D" firefox_id "${firefox_id}")
  set(${out} "https://addons.mozilla.org/firefox/addon/${firefox_id}/" PARENT_SCOPE)
endfunction()

# zuradidi_extension_identity(PREFIX ALLOW_TEST DOMAIN CHROMIUM_IDS EDGE_ID FIREFOX_ID
#                             FIREFOX_URL HOST_NAME KEY TEST_KEY TEST_ID)
# The settings as given (empty: derived) and the test key with its ID. Sets
# PREFIX_CHROMIUM_IDS (the list the host admits), PREFIX_CHROME_ID and
# PREFIX_EDGE_ID with PREFIX_EDGE_UPDATE_URL (offered through the browsers'
# keys; empty in a test build), PREFIX_FIREFOX_ID, PREFIX_FIREFOX_URL (empty in
# a test build), PREFIX_HOST_NAME and PREFIX_KEY (the Chromium manifest key).
# Fails the configure on a setting a release must not ship with.
function(zuradidi_extension_identity prefix allow_test domain chromium_ids edge_id firefox_id
    firefox_url host_name key test_key test_id)
  zuradidi_default_firefox_extension_id(_default_firefox "${domain}")
  if(host_name STREQUAL "")
    zuradidi_default_native_host_name(host_name "${domain}")
  endif()
  zuradidi_check_native_host_name("${host_name}")

  string(CONCAT _hint "A release admits only the IDs its stores assigned: set ZURADIDI_CHROMIUM_EXTENSION_IDS "
    "(the Chrome Web Store ID first, then any other, such as the Edge Add-ons ID) and "
    "ZURADIDI_FIREFOX_EXTENSION_ID; only a test build sets ZURADIDI_ALLOW_TEST_EXTENSION=ON")
  if(allow_test)
    if(chromium_ids STREQUAL "")
      set(chromium_ids "${test_id}")
    endif()
    if(firefox_id STREQUAL "")
      set(firefox_id "${_default_firefox}")
    endif()
    if(key STREQUAL "")
      set(key "${test_key}")
    endif()
  else()
    if(chromium_ids STREQUAL "" OR firefox_id STREQUAL "")
      message(FATAL_ERROR "ZURADIDI_CHROMIUM_EXTENSION_IDS or ZURADIDI_FIREFOX_EXTENSION_ID is unset. " "${_hint}")
    endif()
    if(test_id IN_LIST chromium_ids)
      message(FATAL_ERROR "ZURADIDI_CHROMIUM_EXTENSION_IDS names the test key's ID ${test_id}. " "${_hint}")
    endif()
    if(firefox_id STREQUAL _default_firefox)
      message(FATAL_ERROR "ZURADIDI_FIREFOX_EXTENSION_ID is the test builds' default ${firefox_id}. " "${_hint}")
    endif()
    if(key STREQUAL test_key)
      message(FATAL_ERROR "ZURADIDI_CHROMIUM_EXTENSION_KEY is the test key, whose private half is public: "
        "a release leaves it empty (the store signs the package). " "${_hint}")
    endif()
  endif()

  foreach(_id IN LISTS chromium_ids)
    string(LENGTH "${_id}" _length)
    if(NOT _id MATCHES "^[a-p]+$" OR NOT _length EQUAL 32)
      message(FATAL_ERROR "ZURADIDI_CHROMIUM_EXTENSION_IDS: \"${_id}\" is not a Chromium extension ID (32 letters a-p)")
    endif()
  endforeach()
  if(NOT firefox_id MATCHES "^[A-Za-z0-9._@{}-]+$")
    message(FATAL_ERROR "ZURADIDI_FIREFOX_EXTENSION_ID \"${firefox_id}\" is not an add-on ID")
  endif()
  if(NOT key MATCHES "^[A-Za-z0-9+/]*=*$")
    message(FATAL_ERROR "ZURADIDI_CHROMIUM_EXTENSION_KEY is not base64")
  endif()
  if(NOT edge_id STREQUAL "" AND NOT edge_id IN_LIST chromium_ids)
    message(FATAL_ERROR "ZURADIDI_EDGE_EXTENSION_ID ${edge_id} is not one of ZURADIDI_CHROMIUM_EXTENSION_IDS, "
      "so the native host would refuse the extension Edge installs")
  endif()

  set(_chrome "")
  set(_edge "")
  set(_edge_url "")
  if(NOT allow_test)
    list(GET chromium_ids 0 _chrome)
    # Without an Edge Add-ons listing, Edge takes the Chrome Web Store's.
    if(edge_id STREQUAL "")
      set(_edge "${_chrome}")
      set(_edge_url "${ZURADIDI_CHROME_STORE_UPDATE_URL}")
    else()
      set(_edge "${edge_id}")
      set(_edge_url "${ZURADIDI_EDGE_STORE_UPDATE_URL}")
    endif()
    if(firefox_url STREQUAL "")
      zuradidi_default_firefox_addon_url(firefox_url "${firefox_id}")
    endif()
    # It reaches an NSIS string and a Markdown link.
    if(NOT firefox_url MATCHES "^https://[^] \"'<>`\\\\()[$]+$")
      message(FATAL_ERROR "ZURADIDI_FIREFOX_ADDON_URL \"${firefox_url}\" is not an https address "
        "without spaces, quotes, brackets or backslashes")
    endif()
  else()
    set(firefox_url "")
  endif()

  set(${prefix}_CHROMIUM_IDS "${chromium_ids}" PARENT_SCOPE)
  set(${prefix}_CHROME_ID "${_chrome}" PARENT_SCOPE)
  set(${prefix}_EDGE_ID "${_edge}" PARENT_SCOPE)
  set(${prefix}_EDGE_UPDATE_URL "${_edge_url}" PARENT_SCOPE)
  set(${prefix}_FIREFOX_ID "${firefox_id}" PARENT_SCOPE)
  set(${prefix}_FIREFOX_URL "${firefox_url}" PARENT_SCOPE)
  set(${prefix}_HOST_NAME "${host_name}" PARENT_SCOPE)
  set(${prefix}_KEY "${key}" PARENT_SCOPE)
endfunction()
