# Install-time part of the library installation (run from cmake_install.cmake, after
# packaging.cmake has set QAE_SOURCE_DIR, QAE_BINARY_DIR, QAE_HEADER_ROOTS, QAE_VERSION,
# QAE_LIBDIR, QAE_LUCIDRA_REQUIRES and QAE_LUCIDRA_LIBS_EXTRA).
#
# 1. The public headers: the roots and every project header they include with
#    #include "...", followed transitively. Project includes are written from the source
#    root ("platform/html/dom.h"); a name relative to the including header is accepted
#    too. System headers (<...>) are the requirements' business.
# 2. lucidra.pc for the prefix being installed to.

cmake_policy(VERSION 3.25)  # a script run without a project: IN_LIST and friends

set(_pending ${QAE_HEADER_ROOTS})
set(_headers "")
while(_pending)
  list(POP_FRONT _pending _h)
  if(_h IN_LIST _headers)
    continue()
  endif()
  list(APPEND _headers "${_h}")
  file(STRINGS "${QAE_SOURCE_DIR}/${_h}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(_dir "${_h}" DIRECTORY)
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _inc "${_line}")
    if(EXISTS "${QAE_SOURCE_DIR}/${_inc}")
      list(APPEND _pending "${_inc}")
    elseif(EXISTS "${QAE_SOURCE_DIR}/${_dir}/${_inc}")
      file(RELATIVE_PATH _rel "${QAE_SOURCE_DIR}" "${QAE_SOURCE_DIR}/${_dir}/${_inc}")
      list(APPEND _pending "${_rel}")
    else()
      message(FATAL_ERROR "${_h} includes \"${_inc}\", which is not in the source tree")
    endif()
  endforeach()
endwhile()

foreach(_h IN LISTS _headers)
  get_filename_component(_dir "${_h}" DIRECTORY)
  # file(INSTALL) puts $ENV{DESTDIR} in front, as the generated install rules do.
  file(INSTALL "${QAE_SOURCE_DIR}/${_h}" DESTINATION "${CMAKE_INSTALL_PREFIX}/include/${_dir}")
endforeach()

# Written beside the build under a name of its own, so that two installs from one build
# dir at once (a test packing while another installs) cannot mix their prefixes.
string(STRIP "-L\${libdir} -llucidra ${QAE_LUCIDRA_LIBS_EXTRA}" _libs)
string(RANDOM LENGTH 12 _tag)
set(_pc "${QAE_BINARY_DIR}/lucidra.pc.${_tag}")
file(WRITE "${_pc}" "prefix=${CMAKE_INSTALL_PREFIX}
libdir=\${prefix}/${QAE_LIBDIR}
includedir=\${prefix}/include

Name: lucidra
Description: Article extraction engine of quillory-article-extractor (static C++20 library)
Version: ${QAE_VERSION}
Requires: ${QAE_LUCIDRA_REQUIRES}
Libs: ${_libs}
Cflags: -I\${includedir}
")
file(INSTALL "${_pc}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${QAE_LIBDIR}/pkgconfig" RENAME lucidra.pc)
file(REMOVE "${_pc}")
