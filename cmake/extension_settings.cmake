# The extension route's identity: the native host's name, the extensions it
# admits and the store listings the installer offers (cmake/extension_identity.cmake).
# Each cache setting left empty is derived; the effective value shadows it
# under the same name for the rest of the configure.
include(${CMAKE_CURRENT_LIST_DIR}/extension_identity.cmake)

option(ZURADIDI_ALLOW_TEST_EXTENSION
  "Test build: admit the test key's extension and the default Firefox ID (never for a release)" OFF)
set(ZURADIDI_NATIVE_HOST_NAME "" CACHE STRING
  "Native messaging name of tovask-launcher-host (empty: the domain reversed, then .launcher)")
set(ZURADIDI_CHROMIUM_EXTENSION_IDS "" CACHE STRING
  "Chromium extension IDs (a list, the Chrome Web Store's first) that may start the native host")
set(ZURADIDI_EDGE_EXTENSION_ID "" CACHE STRING
  "Edge Add-ons ID, one of ZURADIDI_CHROMIUM_EXTENSION_IDS (empty: Edge is offered the Chrome Web Store's)")
set(ZURADIDI_FIREFOX_EXTENSION_ID "" CACHE STRING "Firefox add-on ID that may start the native host")
set(ZURADIDI_FIREFOX_ADDON_URL "" CACHE STRING
  "The add-on's store page the installer offers (empty: addons.mozilla.org's page for the ID)")
set(ZURADIDI_CHROMIUM_EXTENSION_KEY "" CACHE STRING
  "Manifest key (base64 DER public key) of the Chromium package (empty: none, or the test key in a test build)")

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../extension/test-key/public-key.b64 _zuradidi_test_key LIMIT_COUNT 1)
# The ID Chromium gives a package carrying that key (extension/test-key/README.md).
set(ZURADIDI_TEST_EXTENSION_ID "kimogebjofggccjploiklpolgokpmfdo")

zuradidi_extension_identity(_zi "${ZURADIDI_ALLOW_TEST_EXTENSION}" "${ZURADIDI_PRODUCT_WEB_DOMAIN}"
  "${ZURADIDI_CHROMIUM_EXTENSION_IDS}" "${ZURADIDI_EDGE_EXTENSION_ID}" "${ZURADIDI_FIREFOX_EXTENSION_ID}"
  "${ZURADIDI_FIREFOX_ADDON_URL}" "${ZURADIDI_NATIVE_HOST_NAME}" "${ZURADIDI_CHROMIUM_EXTENSION_KEY}"
  "${_zuradidi_test_key}" "${ZURADIDI_TEST_EXTENSION_ID}")
set(ZURADIDI_NATIVE_HOST_NAME "${_zi_HOST_NAME}")
set(ZURADIDI_CHROMIUM_EXTENSION_IDS "${_zi_CHROMIUM_IDS}")
set(ZURADIDI_FIREFOX_EXTENSION_ID "${_zi_FIREFOX_ID}")
set(ZURADIDI_CHROMIUM_EXTENSION_KEY "${_zi_KEY}")
set(ZURADIDI_CHROME_STORE_ID "${_zi_CHROME_ID}")
set(ZURADIDI_EDGE_STORE_ID "${_zi_EDGE_ID}")
set(ZURADIDI_EDGE_UPDATE_URL "${_zi_EDGE_UPDATE_URL}")
set(ZURADIDI_FIREFOX_STORE_URL "${_zi_FIREFOX_URL}")

# The effective values, for tests and tools that need them without CMake.
string(REPLACE ";" " " _zi_ids_text "${ZURADIDI_CHROMIUM_EXTENSION_IDS}")
if(ZURADIDI_ALLOW_TEST_EXTENSION)
  set(_zi_allow ON)
else()
  set(_zi_allow OFF)
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/release-identity.txt CONTENT
"ZURADIDI_ALLOW_TEST_EXTENSION=${_zi_allow}
ZURADIDI_PRODUCT_WEB_DOMAIN=${ZURADIDI_PRODUCT_WEB_DOMAIN}
ZURADIDI_NATIVE_HOST_NAME=${ZURADIDI_NATIVE_HOST_NAME}
ZURADIDI_CHROMIUM_EXTENSION_IDS=${_zi_ids_text}
ZURADIDI_FIREFOX_EXTENSION_ID=${ZURADIDI_FIREFOX_EXTENSION_ID}
ZURADIDI_CHROME_STORE_ID=${ZURADIDI_CHROME_STORE_ID}
ZURADIDI_EDGE_STORE_ID=${ZURADIDI_EDGE_STORE_ID}
ZURADIDI_EDGE_UPDATE_URL=${ZURADIDI_EDGE_UPDATE_URL}
ZURADIDI_FIREFOX_STORE_URL=${ZURADIDI_FIREFOX_STORE_URL}
" @ONLY)
