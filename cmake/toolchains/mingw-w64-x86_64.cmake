# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads compilers).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(WENLO_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
