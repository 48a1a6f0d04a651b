# Run after linking the Windows program: prints the file's size and SHA-256, the figures a user checks a
# download against, and fails the build when the file to ship (the Release build) is larger than the limit.
#   cmake -DFILE=<wenlo.exe> -DSHIPPED=<0|1> -DLIMIT=<bytes> -P ReleaseFile.cmake
file(SIZE "${FILE}" size)
file(SHA256 "${FILE}" sha256)
get_filename_component(name "${FILE}" NAME)
math(EXPR kib "(${size} + 1023) / 1024")
message("${name}: ${size} bytes (${kib} KB), SHA-256 ${sha256}")
if(SHIPPED AND size GREATER LIMIT)
    message(FATAL_ERROR "${name} is ${size} bytes, more than the ${LIMIT} bytes a download may have")
endif()
