# The layering of the source folders, as rules each folder's CMakeLists.txt applies to its own targets.

# A library sees the headers of its own folder and of the layers it links, and no others:
# wenlo_layer_headers(<target> <folder>) gives <target> an include folder that holds only <folder> (a link
# to it), so that "#include \"<folder>/...\"" resolves for it and its users alone.
function(wenlo_layer_headers target folder)
    set(root ${CMAKE_BINARY_DIR}/layers/${folder})
    if(NOT EXISTS ${root}/${folder})
        get_filename_component(parent ${root}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC RESULT linked)
        if(NOT linked EQUAL 0)
            # Windows without the right to make symbolic links: the library sees the whole tree here, and
            # the layering is checked by the builds that can make the links.
            message(STATUS "No symbolic link for ${folder} (${linked}): its headers are not fenced in this build")
            set(root ${PROJECT_SOURCE_DIR})
        endif()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# The core links no toolkit: only a front end may. wenlo_check_toolkit_free(<targets...>) stops the
# configuration when one of them links Qt.
function(wenlo_check_toolkit_free)
    foreach(layer IN LISTS ARGN)
        get_target_property(links ${layer} LINK_LIBRARIES)
        if(links MATCHES "Qt")
            message(FATAL_ERROR "${layer} links Qt (${links}); only frontends/ may")
        endif()
    endforeach()
endfunction()
