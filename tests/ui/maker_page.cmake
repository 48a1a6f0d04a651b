# The maker's page setting: configuring with what an address may not hold as it stands fails with a
# clear message; an address holding every other character an address may hold comes out unchanged
# from the C++ header the program is compiled with and from the AppStream metainfo.
# Run with -DSOURCE_DIR= -DWORK_DIR= -DCXX= -DPYTHON=.

set(bad_addresses
    "file:///etc/passwd"
    "https://example.org/<b>"
    "https://example.org/a>b"
    [==[https://example.org/a\b]==]
    [==[https://example.org/"q"]==]
    "https://example.org/a b"
    "https://example.org/{a}"
    "https://example.org/a|b"
    "https://example.org/a^b"
    "https://example.org/`a`"
    "https://example.org/%zz"
    "https://example.org/100%"
    "https://example.org/é")
set(failures "")
foreach(address IN LISTS bad_addresses)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/bad -DMakerPageAddress=${address}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0 OR NOT output MATCHES "MakerPageAddress must be an http:// or https:// address")
        string(APPEND failures "accepted: ${address}\n")
    endif()
endforeach()

# Characters that C++ (quote, backslash, the trigraph ??=) or XML (&, ', <) would take for their own.
set(good [==[https://example.org/p_a-t.h~/?q=1&r='2'(x)*+,!$@:%41=[1]??=#frag]==])
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/good -DMakerPageAddress=${good}
                        -DBUILD_TESTING=OFF -DWENLO_BUILD_BENCHMARKS=OFF
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${failures}refused: ${good}\n${output}")
endif()

# As the program holds it.
file(WRITE ${WORK_DIR}/print_page.cpp
     "#include \"core/product.h\"\n#include <cstdio>\nint main() { std::fputs(wenlo::ProductMakerPage, stdout); }\n")
execute_process(COMMAND ${CXX} -std=c++20 -I${WORK_DIR}/good/generated ${WORK_DIR}/print_page.cpp
                        -o ${WORK_DIR}/print_page
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    execute_process(COMMAND ${WORK_DIR}/print_page OUTPUT_VARIABLE output)
    if(NOT output STREQUAL good)
        string(APPEND failures "the program holds '${output}'\n")
    endif()
else()
    string(APPEND failures "the product header does not compile:\n${output}\n")
endif()

# As the metainfo says it.
file(GLOB metainfo ${WORK_DIR}/good/packaging/*.metainfo.xml)
execute_process(COMMAND ${PYTHON} -c
                        "import sys, xml.etree.ElementTree as E; sys.stdout.write(E.parse(sys.argv[1]).find(\"url[@type='homepage']\").text)"
                        ${metainfo}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0)
    string(APPEND failures "the metainfo is no XML: ${error}\n")
elseif(NOT output STREQUAL good)
    string(APPEND failures "the metainfo says '${output}'\n")
endif()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
