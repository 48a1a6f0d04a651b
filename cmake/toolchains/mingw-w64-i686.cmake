# Cross-building for 32-bit Windows with Debian's MinGW-w64 (the POSIX-threads compilers).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(WENLO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
