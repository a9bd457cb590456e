# Builds the Debian package into a temporary folder and checks that it holds the programs, the
# desktop entry with the URL scheme and the icons.
#   cmake -DBUILD_DIR=<build folder> -P check_package.cmake
set(out "${BUILD_DIR}/package-check")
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
execute_process(COMMAND dpkg-deb -c ${packages} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
execute_process(COMMAND dpkg-deb -I ${packages} OUTPUT_VARIABLE info)
foreach(entry
    "-rwxr-xr-x .* ./opt/talvoy/talvoy\n"
    "-rwxr-xr-x .* ./opt/talvoy/clipwright\n"
    "./usr/bin/talvoy -> /opt/talvoy/talvoy"
    "./usr/share/applications/com.brenvaltiko.talvoy.desktop"
    "./usr/share/icons/hicolor/32x32/apps/talvoy.png"
    "./usr/share/icons/hicolor/128x128/apps/talvoy.png"
    "./usr/share/icons/hicolor/256x256/apps/talvoy.png")
  if(NOT listing MATCHES "${entry}")
    message(FATAL_ERROR "the package lacks ${entry}\n${listing}")
  endif()
endforeach()
if(NOT info MATCHES "Package: talvoy" OR NOT info MATCHES "Depends: .*libwebkit2gtk-4.1")
  message(FATAL_ERROR "unexpected package information:\n${info}")
endif()
execute_process(COMMAND dpkg-deb --fsys-tarfile ${packages} OUTPUT_FILE "${out}/files.tar")
execute_process(COMMAND tar -xOf "${out}/files.tar" ./usr/share/applications/com.brenvaltiko.talvoy.desktop
                OUTPUT_VARIABLE desktop)
if(NOT desktop MATCHES "MimeType=x-scheme-handler/talvoy;" OR NOT desktop MATCHES "Exec=talvoy %u")
  message(FATAL_ERROR "the desktop entry does not declare the talvoy scheme:\n${desktop}")
endif()
file(REMOVE_RECURSE "${out}")
message(STATUS "package check passed: ${packages}")
