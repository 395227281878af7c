# Settings of the browser extension route, shared by the extension packages and
# the native host's manifests. Defaults are for tests and development: the
# Chromium ID is the one the fixed test key (extension/test-key) gives an
# unpacked extension. A store build sets the stores' IDs and leaves the key out.
set(ZURADIDI_NATIVE_HOST_NAME "com.tovask.launcher" CACHE STRING "Native messaging name of tovask-launcher-host")
set(ZURADIDI_FIREFOX_EXTENSION_ID "launcher@tovask.com" CACHE STRING "Firefox add-on ID (browser_specific_settings.gecko.id)")
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../extension/test-key/public-key.b64 _zuradidi_test_key LIMIT_COUNT 1)
set(ZURADIDI_CHROMIUM_EXTENSION_KEY "${_zuradidi_test_key}" CACHE STRING
  "Manifest key (base64 DER public key) of the Chromium package; empty for a store upload")
set(ZURADIDI_CHROMIUM_EXTENSION_ID "kimogebjofggccjploiklpolgokpmfdo" CACHE STRING
  "Chromium extension ID the native host admits (chrome-extension://ID/): the key's ID, or the store's")

if(NOT ZURADIDI_NATIVE_HOST_NAME MATCHES "^[a-z0-9_]+(\\.[a-z0-9_]+)*$")
  message(FATAL_ERROR "ZURADIDI_NATIVE_HOST_NAME=\"${ZURADIDI_NATIVE_HOST_NAME}\": browsers accept only "
    "lower-case letters, digits, underscores and dots, with no leading, trailing or double dot")
endif()
string(LENGTH "${ZURADIDI_CHROMIUM_EXTENSION_ID}" _zuradidi_id_length)
if(NOT ZURADIDI_CHROMIUM_EXTENSION_ID MATCHES "^[a-p]+$" OR NOT _zuradidi_id_length EQUAL 32)
  message(FATAL_ERROR "ZURADIDI_CHROMIUM_EXTENSION_ID=\"${ZURADIDI_CHROMIUM_EXTENSION_ID}\" is not 32 letters a-p")
endif()
if(NOT ZURADIDI_FIREFOX_EXTENSION_ID MATCHES "^[A-Za-z0-9._-]*@[A-Za-z0-9._-]+$|^\\{[0-9a-fA-F-]+\\}$")
  message(FATAL_ERROR "ZURADIDI_FIREFOX_EXTENSION_ID=\"${ZURADIDI_FIREFOX_EXTENSION_ID}\" is neither name@domain nor a {GUID}")
endif()
