# Shared by the MinGW-w64 toolchain files, which set CMAKE_SYSTEM_PROCESSOR and WENLO_MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${WENLO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WENLO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${WENLO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${WENLO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the C++ and GCC run-time libraries are linked in, so nothing has to be
# installed beside it on Windows (and wine finds no DLL missing).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Each function and object in a section of its own, so that the Release link (--gc-sections) drops what
# nothing uses.
set(CMAKE_C_FLAGS_INIT "-ffunction-sections -fdata-sections")
set(CMAKE_CXX_FLAGS_INIT "-ffunction-sections -fdata-sections")
