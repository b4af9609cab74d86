# Installation and the Debian package.
#
# Installed tree (relative to the prefix):
#   bin/quillory-article-extractor, bin/lucidra
#   share/man/man1/quillory-article-extractor.1, share/man/man1/lucidra.1
#   lib/liblucidra.a            the extraction engine with the platform code it needs
#   include/lucidra/*.h         the public headers (include/lucidra/ in the source tree and
#                               the generated version.h), nothing of the engine's own
#   lib/pkgconfig/lucidra.pc
#
# `cpack -G DEB` in the build dir packs the same tree under /usr.

# ---- the engine as one static archive --------------------------------------------------
# Walk the link dependencies of the engine target: our own static libraries go into the
# archive (their object files, so nothing is compiled twice), imported pkg-config targets
# become the .pc file's requirements. Walking instead of listing keeps the archive right
# when the engine starts using another platform library.
set(_qae_pc_modules_of_qae_icu "icu-uc icu-i18n")  # shared or static per consumer
set(_qae_pc_modules_of_qae_re2 "re2")
set(_qae_pc_modules_of_PkgConfig::CURL "libcurl")
set(_qae_pc_modules_of_PkgConfig::PSL "libpsl")
set(_qae_pc_modules_of_qae_zlib "zlib")
set(_qae_pc_modules_of_nlohmann_json::nlohmann_json "")  # header-only, not in public headers

set(_queue qae_lucidra_api)
set(_seen "")
set(_lucidra_parts "")
set(_lucidra_requires "")
set(_lucidra_plain_libs "")
while(_queue)
  list(POP_FRONT _queue _t)
  string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _t "${_t}")
  if(_t IN_LIST _seen OR _t STREQUAL "")
    continue()
  endif()
  list(APPEND _seen "${_t}")
  if(DEFINED "_qae_pc_modules_of_${_t}")
    list(APPEND _lucidra_requires ${_qae_pc_modules_of_${_t}})
    continue()
  endif()
  if(NOT TARGET "${_t}")
    list(APPEND _lucidra_plain_libs "-l${_t}")  # a system library named directly
    continue()
  endif()
  get_target_property(_imported "${_t}" IMPORTED)
  if(_imported)
    if(DEFINED "_qae_pc_modules_of_${_t}")
      list(APPEND _lucidra_requires ${_qae_pc_modules_of_${_t}})
    else()
      message(WARNING "lucidra.pc: no pkg-config module known for ${_t}; add one in cmake/packaging.cmake")
    endif()
    continue()
  endif()
  get_target_property(_type "${_t}" TYPE)
  if(_type STREQUAL "STATIC_LIBRARY")
    list(APPEND _lucidra_parts "${_t}")
  endif()
  foreach(_prop INTERFACE_LINK_LIBRARIES LINK_LIBRARIES)
    get_target_property(_deps "${_t}" ${_prop})
    if(_deps)
      list(APPEND _queue ${_deps})
    endif()
  endforeach()
endwhile()
string(REPLACE ";" " " _lucidra_requires "${_lucidra_requires}")
separate_arguments(_lucidra_requires UNIX_COMMAND "${_lucidra_requires}")
list(REMOVE_DUPLICATES _lucidra_requires)
string(REPLACE ";" " " QAE_LUCIDRA_REQUIRES "${_lucidra_requires}")
string(REPLACE ";" " " QAE_LUCIDRA_LIBS_EXTRA "${_lucidra_plain_libs}")

file(GLOB _qae_public_headers_abs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/lucidra/*.h)

add_library(lucidra_dist STATIC)
foreach(_part ${_lucidra_parts})
  target_sources(lucidra_dist PRIVATE $<TARGET_OBJECTS:${_part}>)
endforeach()
set_target_properties(lucidra_dist PROPERTIES OUTPUT_NAME lucidra LINKER_LANGUAGE CXX)

# ---- install rules -----------------------------------------------------------------------
# The man page carries the project version in its footer.
configure_file(${PROJECT_SOURCE_DIR}/man/quillory-article-extractor.1
               ${PROJECT_BINARY_DIR}/man/quillory-article-extractor.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/man/lucidra.1 ${PROJECT_BINARY_DIR}/man/lucidra.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/man/quillory-article-extractor.1 ${PROJECT_BINARY_DIR}/man/lucidra.1
        DESTINATION share/man/man1)
install(TARGETS lucidra_dist ARCHIVE DESTINATION lib)

# The public headers only: the engine's own headers are internal and may change.
install(FILES ${_qae_public_headers_abs} ${PROJECT_BINARY_DIR}/include/lucidra/version.h
        DESTINATION include/lucidra)
# The .pc file is made at install time: it names the prefix the tree is being installed
# under (a scratch prefix, /usr/local, or /usr in the package).
install(CODE "
  set(QAE_BINARY_DIR \"${PROJECT_BINARY_DIR}\")
  set(QAE_VERSION \"${PROJECT_VERSION}\")
  set(QAE_LUCIDRA_REQUIRES \"${QAE_LUCIDRA_REQUIRES}\")
  set(QAE_LUCIDRA_LIBS_EXTRA \"${QAE_LUCIDRA_LIBS_EXTRA}\")
")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install-lucidra-dev.cmake)

# ---- Debian package ----------------------------------------------------------------------
set(CPACK_PACKAGE_NAME "quillory-article-extractor")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quillory")
set(CPACK_PACKAGE_CONTACT "Quillory developers <dev@quillory.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "extract the main article of a web page")
set(CPACK_PACKAGE_DESCRIPTION
  "quillory-article-extractor fetches one web page (or reads its HTML from a JSON
configuration on standard input) and writes its main article, without the page's
navigation, advertising and other furniture, as an HTML fragment, as plain text,
or as an HTML document with its images embedded. It is meant to be started by
another program, one page per run.

lucidra, installed beside it, gives the same article with all the page's metadata
as JSON, one page at a time or in batches of many pages run in parallel workers.

The package also carries the extraction engine, lucidra, as a static C++ library
with its headers and a pkg-config file.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME "quillory-article-extractor")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "web")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# Depends comes from the binary's shared libraries (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl and libpsl are loaded with dlopen on first use, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.88), libpsl5 (>= 0.21)")
# Building against the library needs the development files of its requirements.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pkg-config, libicu-dev, libre2-dev")
# The staging tree is cleaned up before packing (see the script for what it does).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb-prepare.cmake)
include(CPack)
