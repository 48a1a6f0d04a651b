# cmake -DPACKAGE_DIR=<folder> -DVERSION=<version> -P lintian.cmake
# Debian's checker on the package built: any error or warning fails (information tags are shown only).
find_program(LINTIAN lintian)
if(NOT LINTIAN)
    message(FATAL_ERROR "lintian is not installed (scripts/deps.sh --test installs it)")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb "${PACKAGE_DIR}/wenlo_${VERSION}_${arch}.deb")
if(NOT EXISTS "${deb}")
    message(FATAL_ERROR "no package at ${deb}")
endif()
execute_process(COMMAND "${LINTIAN}" --fail-on error,warning --display-info --tag-display-limit 0 "${deb}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "lintian found errors or warnings in ${deb} (exit ${rc})")
endif()
