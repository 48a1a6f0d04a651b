# Compiles a file that includes <windows.h> and <winsock.h>, then every platform/*.h, with a MinGW-w64
# compiler: the shared platform headers must define no name that Windows' headers define as a macro.
#   cmake -DCOMPILER=<g++> -DSOURCE_DIR=<project> -DWORK_DIR=<folder> -P windows_headers.cmake
# The headers are listed when the test runs, so that a new header is checked too.
file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/platform/*.h)
if(NOT headers)
    message(FATAL_ERROR "no platform headers found in ${SOURCE_DIR}/platform")
endif()
set(text "#include <windows.h>\n#include <winsock.h>\n\n")
foreach(header IN LISTS headers)
    string(APPEND text "#include \"${header}\"\n")
endforeach()
string(APPEND text "\nint main() {\n    return 0;\n}\n")
file(WRITE ${WORK_DIR}/windows_headers.cpp "${text}")
execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra -DWENLO_WINAPI=__stdcall -I${SOURCE_DIR}
            ${WORK_DIR}/windows_headers.cpp
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the platform headers do not compile after Windows' headers")
endif()
list(LENGTH headers count)
message(STATUS "${count} platform headers compile after <windows.h> and <winsock.h>")
