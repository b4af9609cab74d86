# Installation and the Debian packages.
#
# Installed tree (relative to the prefix; <libdir> is lib/<multiarch>, lib/x86_64-linux-gnu
# here, where Debian's compilers and pkg-config look), in two install components:
#   program:  bin/quillory-article-extractor, bin/lucidra
#             share/man/man1/quillory-article-extractor.1, share/man/man1/lucidra.1
#             share/doc/quillory-article-extractor/{copyright,changelog}
#   library:  <libdir>/liblucidra.a     the extraction engine with the platform code it needs
#             include/lucidra/*.h       the public headers (include/lucidra/ and version.h)
#             <libdir>/pkgconfig/lucidra.pc
#             share/doc/liblucidra-dev/{copyright,changelog}
#
# `cpack -G DEB` in the build dir packs each component as its own package under /usr:
# quillory-article-extractor and liblucidra-dev (packaging/NOTES.md says why and how).
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(QAE_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
else()
  set(QAE_LIBDIR "lib")
endif()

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
# The Debian package with the development files of each pkg-config module (liblucidra-dev
# Depends on those of its .pc file's Requires).
set(_qae_deb_dev_of_icu-uc "libicu-dev")
set(_qae_deb_dev_of_icu-i18n "libicu-dev")
set(_qae_deb_dev_of_re2 "libre2-dev")
set(_qae_deb_dev_of_libcurl "libcurl4-openssl-dev")
set(_qae_deb_dev_of_libpsl "libpsl-dev")
set(_qae_deb_dev_of_zlib "zlib1g-dev")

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
set(_lucidra_dev_depends "")
foreach(_module IN LISTS _lucidra_requires)
  if(NOT DEFINED "_qae_deb_dev_of_${_module}")
    message(FATAL_ERROR "liblucidra-dev: no Debian package known for the pkg-config module ${_module}; add one in cmake/packaging.cmake")
  endif()
  list(APPEND _lucidra_dev_depends "${_qae_deb_dev_of_${_module}}")
endforeach()
list(REMOVE_DUPLICATES _lucidra_dev_depends)
string(REPLACE ";" ", " QAE_LUCIDRA_DEV_DEPENDS "${_lucidra_dev_depends}")
string(REPLACE ";" " " QAE_LUCIDRA_LIBS_EXTRA "${_lucidra_plain_libs}")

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
        DESTINATION share/man/man1 COMPONENT program)
install(TARGETS lucidra_dist ARCHIVE DESTINATION ${QAE_LIBDIR} COMPONENT library)

# Each package's copyright (what it holds, and under which terms) and the changelog.
foreach(_pkg_component "quillory-article-extractor;program" "liblucidra-dev;library")
  list(GET _pkg_component 0 _pkg)
  list(GET _pkg_component 1 _component)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright.${_pkg} DESTINATION share/doc/${_pkg}
          RENAME copyright COMPONENT ${_component})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/changelog DESTINATION share/doc/${_pkg}
          COMPONENT ${_component})
endforeach()

# The public headers are include/lucidra/ and the generated version header; nothing of
# the engine's own headers is installed.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/lucidra/ DESTINATION include/lucidra
        COMPONENT library FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/include/lucidra/version.h DESTINATION include/lucidra
        COMPONENT library)

# The .pc file is made at install time, for the prefix the tree is being installed under
# (a scratch prefix, /usr/local, or /usr in the package).
install(CODE "
  set(QAE_BINARY_DIR \"${PROJECT_BINARY_DIR}\")
  set(QAE_VERSION \"${PROJECT_VERSION}\")
  set(QAE_LIBDIR \"${QAE_LIBDIR}\")
  set(QAE_LUCIDRA_REQUIRES \"${QAE_LUCIDRA_REQUIRES}\")
  set(QAE_LUCIDRA_LIBS_EXTRA \"${QAE_LUCIDRA_LIBS_EXTRA}\")
" COMPONENT library)
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install-lucidra-dev.cmake COMPONENT library)

# ---- Debian packages ---------------------------------------------------------------------
# CPack, not a debian/ folder: the packages are made from the same configured build that
# the tests run (one `cpack -G DEB`), with no debhelper toolchain and no second build.
set(CPACK_PACKAGE_NAME "quillory-article-extractor")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quillory")
set(CPACK_PACKAGE_CONTACT "Quillory developers <dev@quillory.invalid>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program library)
set(CPACK_STRIP_FILES ON)  # the program; install(TARGETS) never strips an archive
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # <package>_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillory.invalid/article-extractor")

# Each description: its first line is the package synopsis.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME "quillory-article-extractor")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION "web")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "extract the main article of a web page
quillory-article-extractor fetches one web page (or reads its HTML from a
JSON configuration on standard input) and writes its main article, without
the page's navigation, advertising and other furniture, as an HTML fragment,
as plain text, or as an HTML document with its images embedded. It is meant
to be started by another program, one page per run.
.
lucidra, installed beside it, gives the same article with all the page's
metadata as JSON, one page at a time or in batches of many pages run in
parallel workers.")
# Depends comes from the binary's shared libraries (dpkg-shlibdeps, from dpkg-dev), plus
# libcurl and libpsl, which are loaded with dlopen on first use, unseen by dpkg-shlibdeps.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "libcurl4 (>= 7.88), libpsl5 (>= 0.21)")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME "liblucidra-dev")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION "libdevel")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "article extraction engine of quillory-article-extractor (static library)
lucidra turns the HTML of a web page into its main article, without the
page's navigation, advertising and other furniture, and reads the page's
metadata.
.
This package holds the static C++20 library, its headers and its pkg-config
file (lucidra).")
# Building against the library needs the development files of its .pc file's Requires.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${QAE_LUCIDRA_DEV_DEPENDS}")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_RECOMMENDS "pkg-config")

# The staging tree is cleaned up before packing (see the script for what it does).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb-prepare.cmake)
include(CPack)
