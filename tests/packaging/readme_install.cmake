# cmake -DSOURCE_DIR=<source> -DBUILD=<build folder> -DPREFIX=<folder> -P readme_install.cmake
# The README's way to a working install, step by step, from a fresh build folder: scripts/run.sh
# configures with the default preset and builds the target wenlo; the README's Install then runs
# `cmake --install <build> --prefix <folder>`. Before the build, an install must fail having installed
# nothing; after it, it must install the whole program, and the README's way to undo it must remove
# every file it installed.
set(build "${BUILD}")
set(prefix "${PREFIX}")
file(REMOVE_RECURSE "${build}" "${prefix}")
file(MAKE_DIRECTORY "${prefix}")

function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    set(rc ${rc} PARENT_SCOPE)
    set(out "${out}" PARENT_SCOPE)
endfunction()

# scripts/run.sh: cmake --preset default (here into the fresh folder).
run("${CMAKE_COMMAND}" --preset default -B "${build}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring failed:\n${out}")
endif()

# Configured, not built: the install stops before copying anything.
run("${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}")
file(GLOB_RECURSE early RELATIVE "${prefix}" "${prefix}/*")
if(rc EQUAL 0 OR early)
    message(FATAL_ERROR "an install before the build should fail and install nothing; it returned ${rc} and "
                        "installed: ${early}\n${out}")
endif()
if(NOT out MATCHES "Nothing was installed")
    message(FATAL_ERROR "the failed install does not say why:\n${out}")
endif()

# scripts/run.sh: cmake --build --preset default --target wenlo.
run("${CMAKE_COMMAND}" --build "${build}" --target wenlo -j2)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the target wenlo failed:\n${out}")
endif()

# README, Install: cmake --install build --prefix ~/.local
run("${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install after the README's build failed:\n${out}")
endif()
foreach(file bin/wenlo lib/wenlo/libiphlpapi.so share/man/man1/wenlo.1.gz share/doc/wenlo/changelog.gz
             share/doc/wenlo/copyright share/applications/io.github.wenlo.Wenlo.desktop
             share/metainfo/io.github.wenlo.Wenlo.metainfo.xml share/icons/hicolor/16x16/apps/io.github.wenlo.Wenlo.png
             share/icons/hicolor/256x256/apps/io.github.wenlo.Wenlo.png
             share/icons/hicolor/scalable/apps/io.github.wenlo.Wenlo.svg)
    if(NOT EXISTS "${prefix}/${file}")
        message(FATAL_ERROR "the install lacks ${file}")
    endif()
endforeach()

# README, Install: xargs -d '\n' rm -- < build/install_manifest.txt
run(sh -c "xargs -d '\\n' rm -- < '${build}/install_manifest.txt'")
file(GLOB_RECURSE left LIST_DIRECTORIES false RELATIVE "${prefix}" "${prefix}/*")
if(NOT rc EQUAL 0 OR left)
    message(FATAL_ERROR "removing the files of install_manifest.txt returned ${rc} and left: ${left}\n${out}")
endif()
file(REMOVE_RECURSE "${build}" "${prefix}")
