# cmake -DBUILD_DIR=<build> -DPREFIX=<folder> -P install_fresh.cmake
# Installs the build into an empty folder, as `cmake --install` does for a user.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
