# Run by CPack on the staging tree, before the Debian package is packed: Debian keeps
# manual pages compressed (gzip -9n, so the package is reproducible), and man reads them
# either way, so only the package differs from a plain `cmake --install`.
file(GLOB_RECURSE _pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[0-9]")
foreach(_page IN LISTS _pages)
  execute_process(COMMAND gzip -9nf "${_page}" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "gzip ${_page} failed: ${_rc}")
  endif()
endforeach()
