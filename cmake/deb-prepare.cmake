# Run by CPack on the staging tree, before the Debian packages are packed: Debian keeps
# manual pages and changelogs compressed (gzip -9n, so the packages are reproducible), and
# man reads them either way, so only the packages differ from a plain `cmake --install`.
# The tree holds one folder per package (<component>/usr/...).
file(GLOB_RECURSE _files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER _files INCLUDE REGEX "/usr/share/(man/man[1-9]/[^/]+\\.[1-9]|doc/[^/]+/changelog)$")
foreach(_file IN LISTS _files)
  execute_process(COMMAND gzip -9nf "${_file}" RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "gzip ${_file} failed: ${_rc}")
  endif()
endforeach()
