# Names and texts of the shipped files that follow from a packager's settings:
# the copyright line, the installer's folder, display name and uninstall key,
# and how a text is quoted for a resource script or an NSIS script. No build
# commands here, so `cmake -P` can load it (tests/release/release_names_test.cmake).

# The domain whose builds keep the names of the first release, so that an
# upgrade of it finds its own folder and uninstall entry.
set(ZURADIDI_DEFAULT_PRODUCT_DOMAIN "tovask.com")

# Control characters, as a regex bracket range.
string(ASCII 1 _zuradidi_ctl_first)
string(ASCII 31 _zuradidi_ctl_last)
set(_zuradidi_ctl "${_zuradidi_ctl_first}-${_zuradidi_ctl_last}")

# zuradidi_legal_copyright(OUT COPYRIGHT COMPANY): the copyright as given, or one naming the company.
function(zuradidi_legal_copyright out copyright company)
  if(copyright STREQUAL "")
    set(copyright "Copyright (C) 2026 ${company}")
  endif()
  set(${out} "${copyright}" PARENT_SCOPE)
endfunction()

# A company name as a Windows folder name: without the characters Windows
# refuses in one, nor trailing dots and spaces.
function(zuradidi_folder_name out text)
  string(REGEX REPLACE "[<>:\"/\\\\|?*${_zuradidi_ctl}]" "" text "${text}")
  string(REGEX REPLACE "  +" " " text "${text}")
  string(REGEX REPLACE "[. ]+$" "" text "${text}")
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# zuradidi_installer_names(PREFIX COMPANY DOMAIN FOLDER DISPLAY_NAME UNINSTALL_KEY)
# Each of the last three is taken as given, or derived when empty. The plug-in
# id already carries the domain, so the domain is what tells two builds'
# installs apart: any domain but the default adds itself to each name. Sets
# PREFIX_VENDOR_DIR and PREFIX_PRODUCT_DIR (the folder's two parts),
# PREFIX_DISPLAY_NAME and PREFIX_UNINSTALL_KEY; fails on names Windows refuses.
function(zuradidi_installer_names prefix company domain folder display_name uninstall_key)
  if(domain STREQUAL ZURADIDI_DEFAULT_PRODUCT_DOMAIN)
    set(_folder_suffix "")
    set(_name_suffix "")
    set(_key_suffix "")
  else()
    set(_folder_suffix " (${domain})")
    set(_name_suffix " (${domain})")
    set(_key_suffix "-${domain}")
  endif()
  if(folder STREQUAL "")
    zuradidi_folder_name(_vendor "${company}")
    if(_vendor STREQUAL "")
      set(_vendor "${domain}")
    endif()
    set(folder "${_vendor}\\Launcher Plugin${_folder_suffix}")
  endif()
  if(display_name STREQUAL "")
    set(display_name "Tovask Launcher Plugin${_name_suffix}")
  endif()
  if(uninstall_key STREQUAL "")
    set(uninstall_key "TovaskLauncherPlugin${_key_suffix}")
  endif()

  # Two parts: the uninstaller removes the vendor folder when it is left empty.
  if(NOT folder MATCHES "^([^\\\\]+)\\\\([^\\\\]+)$")
    message(FATAL_ERROR "ZURADIDI_INSTALL_FOLDER '${folder}' must be two folder names, Vendor\\Product")
  endif()
  set(_vendor_dir "${CMAKE_MATCH_1}")
  set(_product_dir "${CMAKE_MATCH_2}")
  foreach(_part IN ITEMS "${_vendor_dir}" "${_product_dir}")
    zuradidi_folder_name(_clean "${_part}")
    if(NOT _clean STREQUAL _part OR _part MATCHES "^ ")
      message(FATAL_ERROR "ZURADIDI_INSTALL_FOLDER '${folder}': '${_part}' is not a Windows folder name")
    endif()
  endforeach()
  if(display_name MATCHES "^[ \t]*$" OR display_name MATCHES "[${_zuradidi_ctl}]")
    message(FATAL_ERROR "ZURADIDI_DISPLAY_NAME '${display_name}' must be a non-empty line")
  endif()
  # A backslash would open a subkey; an empty key would be the parent of every entry.
  if(NOT uninstall_key MATCHES "^[^\\\\${_zuradidi_ctl} ][^\\\\${_zuradidi_ctl}]*$")
    message(FATAL_ERROR "ZURADIDI_UNINSTALL_KEY '${uninstall_key}' must be one registry key name, without a backslash")
  endif()

  set(${prefix}_VENDOR_DIR "${_vendor_dir}" PARENT_SCOPE)
  set(${prefix}_PRODUCT_DIR "${_product_dir}" PARENT_SCOPE)
  set(${prefix}_DISPLAY_NAME "${display_name}" PARENT_SCOPE)
  set(${prefix}_UNINSTALL_KEY "${uninstall_key}" PARENT_SCOPE)
endfunction()

# A quoted string for a resource script: a quote is doubled, a backslash escaped.
function(zuradidi_rc_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\"\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# A quoted string for an NSIS script: $ and " escaped NSIS's way.
function(zuradidi_nsis_string out value)
  string(REPLACE "$" "$$" value "${value}")
  string(REPLACE "\"" "$\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()
