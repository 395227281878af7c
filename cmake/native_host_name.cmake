# The native messaging name of tovask-launcher-host, one per product domain so
# that builds for two domains never answer to each other's name. Browsers take
# only lower-case letters, digits, underscores and dots, with no empty part.
#   include()d: zuradidi_default_native_host_name(OUT domain) and
#               zuradidi_check_native_host_name(value), which fails the configure.
#   cmake -DHOST_NAME=value -P native_host_name.cmake: the same check as a script.
#   cmake -DDOMAIN=value -P native_host_name.cmake: prints the derived name.

# The domain's labels in reverse, then "launcher": tovask.com gives
# com.tovask.launcher, the name the first release shipped with. A hyphen is
# allowed in a domain but not in a host name; it becomes an underscore.
function(zuradidi_default_native_host_name out domain)
  string(REPLACE "." ";" labels "${domain}")
  list(REVERSE labels)
  list(APPEND labels launcher)
  list(JOIN labels "." name)
  string(REPLACE "-" "_" name "${name}")
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(zuradidi_check_native_host_name name)
  if(NOT name MATCHES "^[a-z0-9_]+(\\.[a-z0-9_]+)*$")
    message(FATAL_ERROR "ZURADIDI_NATIVE_HOST_NAME=\"${name}\" is not a native messaging name: "
      "give lower-case letters, digits and underscores in dot-separated parts, "
      "with no leading, trailing or doubled dot (for example com.tovask.launcher)")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(DEFINED HOST_NAME)
    zuradidi_check_native_host_name("${HOST_NAME}")
  elseif(DEFINED DOMAIN)
    zuradidi_default_native_host_name(_name "${DOMAIN}")
    message("${_name}")
  endif()
endif()
