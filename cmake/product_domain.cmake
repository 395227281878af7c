# The product web domain must name one site unmistakably: a single label
# ("com") would serve a whole top-level domain, and a dot or capital letter in
# the wrong place would refuse the real site.
#   include()d: zuradidi_check_product_domain(value) fails the configure.
#   cmake -DDOMAIN=value -P product_domain.cmake: the same check as a script.
function(zuradidi_check_product_domain domain)
  set(label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
  if(NOT domain MATCHES "^${label}(\\.${label})+$")
    message(FATAL_ERROR "ZURADIDI_PRODUCT_WEB_DOMAIN=\"${domain}\" is not a domain the plug-in can serve: "
      "give lower-case ASCII letters, digits and hyphens in at least two non-empty labels separated by dots, "
      "with no leading or trailing dot or hyphen (for example tovask.com)")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED DOMAIN)
  zuradidi_check_product_domain("${DOMAIN}")
endif()
