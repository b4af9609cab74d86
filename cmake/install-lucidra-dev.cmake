# Install-time part of the library installation (run from cmake_install.cmake, after
# packaging.cmake has set QAE_BINARY_DIR, QAE_VERSION, QAE_LUCIDRA_REQUIRES and
# QAE_LUCIDRA_LIBS_EXTRA): lucidra.pc for the prefix being installed to.

cmake_policy(VERSION 3.25)  # a script run without a project

# Written beside the build under a name of its own, so that two installs from one build
# dir at once (a test packing while another installs) cannot mix their prefixes.
string(STRIP "-L\${libdir} -llucidra ${QAE_LUCIDRA_LIBS_EXTRA}" _libs)
string(RANDOM LENGTH 12 _tag)
set(_pc "${QAE_BINARY_DIR}/lucidra.pc.${_tag}")
file(WRITE "${_pc}" "prefix=${CMAKE_INSTALL_PREFIX}
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: lucidra
Description: Article extraction engine of quillory-article-extractor (static C++20 library)
Version: ${QAE_VERSION}
Requires: ${QAE_LUCIDRA_REQUIRES}
Libs: ${_libs}
Cflags: -I\${includedir}
")
file(INSTALL "${_pc}" DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/pkgconfig" RENAME lucidra.pc)
file(REMOVE "${_pc}")
