# cmake -DMETAINFO=<file> -P metainfo.cmake
# The AppStream metainfo, validated as pedantically as appstreamcli can (no network). Every remark fails
# the test but two that this appstreamcli (Debian 12's 0.16) makes of a sound file: it predates the
# <developer> element (AppStream 1.0), and it prefers lower-case ids, while the id names the desktop entry,
# the icon and the window class and keeps its case.
execute_process(COMMAND appstreamcli validate --pedantic --no-net "${METAINFO}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate failed (${rc})")
endif()
string(REGEX MATCHALL "(^|\n)[EWIP]: [^\n]*" remarks "${out}")
foreach(remark IN LISTS remarks)
    string(STRIP "${remark}" remark)
    if(remark MATCHES ": unknown-tag developer$" OR remark MATCHES ": cid-contains-uppercase-letter ")
        continue()
    endif()
    message(FATAL_ERROR "appstreamcli remarks: ${remark}")
endforeach()
# What a software centre shows and links, as the build settings give it.
file(READ "${METAINFO}" xml)
foreach(needed "<project_license>MIT</project_license>" "<developer id=\"io.github.wenlo\">"
               "<url type=\"vcs-browser\">http" "<url type=\"bugtracker\">http")
    string(FIND "${xml}" "${needed}" at)
    if(at LESS 0)
        message(FATAL_ERROR "the metainfo lacks ${needed}")
    endif()
endforeach()
string(REGEX MATCH "<summary>([^<]*)</summary>" summary "${xml}")
string(LENGTH "${CMAKE_MATCH_1}" length)
if(length GREATER 35 OR length EQUAL 0)
    message(FATAL_ERROR "the summary must be 1 to 35 characters: '${CMAKE_MATCH_1}'")
endif()
