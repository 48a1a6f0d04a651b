# Cross-building for 32-bit Windows with Debian's MinGW-w64 (the POSIX-threads compilers).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(WENLO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# Floating point in SSE2 registers, as on x64, rather than the x87 unit, whose 80-bit registers round a
# result differently depending on where the compiler spills it (every processor Windows 8 and later runs
# on has SSE2). Added to the shared flags (sections of their own), not in their place.
string(APPEND CMAKE_C_FLAGS_INIT " -msse2 -mfpmath=sse")
string(APPEND CMAKE_CXX_FLAGS_INIT " -msse2 -mfpmath=sse")
# A DLL's __stdcall functions are exported under their plain names ("GetAdaptersInfo", not
# "GetAdaptersInfo@8"), as Windows' own DLLs export them and as GetProcAddress looks them up.
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,--kill-at")
string(APPEND CMAKE_MODULE_LINKER_FLAGS_INIT " -Wl,--kill-at")
