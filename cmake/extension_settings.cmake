# The Chromium package's manifest key. The default is the fixed test key of
# extension/test-key, whose ID (kimogebjofggccjploiklpolgokpmfdo) is the default
# of ZURADIDI_CHROMIUM_EXTENSION_IDS, the IDs the native host admits. A store
# build leaves the key out (the store signs with its own) and names the store's
# ID in ZURADIDI_CHROMIUM_EXTENSION_IDS.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../extension/test-key/public-key.b64 _zuradidi_test_key LIMIT_COUNT 1)
set(ZURADIDI_CHROMIUM_EXTENSION_KEY "${_zuradidi_test_key}" CACHE STRING
  "Manifest key (base64 DER public key) of the Chromium package; empty for a store upload")
if(NOT ZURADIDI_CHROMIUM_EXTENSION_KEY MATCHES "^[A-Za-z0-9+/]*=*$")
  message(FATAL_ERROR "ZURADIDI_CHROMIUM_EXTENSION_KEY is not base64")
endif()
