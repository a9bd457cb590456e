# Builds the Debian package with cpack into `out` (emptied first) and sets `result_var` to the
# one package file there. Included by the package checks.
function(talvoy_build_package out result_var)
  file(REMOVE_RECURSE "${out}")
  execute_process(COMMAND cpack -G DEB -B "${out}" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip
                  WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${log}")
  endif()
  file(GLOB packages "${out}/talvoy_*.deb")
  list(LENGTH packages count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one talvoy package in ${out}, found: ${packages}")
  endif()
  set(${result_var} "${packages}" PARENT_SCOPE)
endfunction()
