# Builds the Debian package into a temporary folder and checks that it holds the programs with
# the marker that leaves their updates to the package manager, the desktop entry with the URL
# scheme, the icons and the documents, that it recommends what the program relies on, and that it
# has no maintainer scripts (nothing in it needs one: ldconfig never reads the private module).
#   cmake -DBUILD_DIR=<build folder> -P check_package.cmake
include(${CMAKE_CURRENT_LIST_DIR}/build_package.cmake)
set(out "${BUILD_DIR}/package-check")
talvoy_build_package("${out}" packages)
execute_process(COMMAND dpkg-deb -c ${packages} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
execute_process(COMMAND dpkg-deb -I ${packages} OUTPUT_VARIABLE info)
foreach(entry
    "-rwxr-xr-x .* ./usr/lib/talvoy/talvoy\n"
    "-rwxr-xr-x .* ./usr/lib/talvoy/clipwright\n"
    "./usr/lib/talvoy/talvoy-images.so\n"
    "./usr/lib/talvoy/talvoy-web-extension.so\n"
    "-rw-r--r-- .* ./usr/lib/talvoy/installed-by-package\n"
    "./usr/bin/talvoy -> ../lib/talvoy/talvoy\n"
    "./usr/share/applications/com.brenvaltiko.talvoy.desktop"
    "./usr/share/metainfo/com.brenvaltiko.talvoy.metainfo.xml"
    "./usr/share/man/man1/talvoy.1.gz"
    "./usr/share/doc/talvoy/copyright"
    "./usr/share/doc/talvoy/changelog.gz"
    "./usr/share/icons/hicolor/32x32/apps/talvoy.png"
    "./usr/share/icons/hicolor/128x128/apps/talvoy.png"
    "./usr/share/icons/hicolor/256x256/apps/talvoy.png")
  if(NOT listing MATCHES "${entry}")
    message(FATAL_ERROR "the package lacks ${entry}\n${listing}")
  endif()
endforeach()
if(listing MATCHES "./opt/")
  message(FATAL_ERROR "the package installs into /opt\n${listing}")
endif()
if(NOT info MATCHES "Package: talvoy" OR NOT info MATCHES "Depends: .*libwebkit2gtk-4.1"
   OR NOT info MATCHES "Recommends: gnome-keyring \\| keepassxc \\| kwalletmanager, xdg-desktop-portal\n")
  message(FATAL_ERROR "unexpected package information:\n${info}")
endif()
if(info MATCHES " (preinst|postinst|prerm|postrm) ")
  message(FATAL_ERROR "the package has maintainer scripts:\n${info}")
endif()
execute_process(COMMAND dpkg-deb --fsys-tarfile ${packages} OUTPUT_FILE "${out}/files.tar")
execute_process(COMMAND tar -xOf "${out}/files.tar" ./usr/share/applications/com.brenvaltiko.talvoy.desktop
                OUTPUT_VARIABLE desktop)
if(NOT desktop MATCHES "MimeType=x-scheme-handler/talvoy;" OR NOT desktop MATCHES "Exec=talvoy %u")
  message(FATAL_ERROR "the desktop entry does not declare the talvoy scheme:\n${desktop}")
endif()
# The copyright file names every npm package the web build bundled.
execute_process(COMMAND tar -xOf "${out}/files.tar" ./usr/share/doc/talvoy/copyright OUTPUT_VARIABLE copyright)
file(READ "${BUILD_DIR}/native/assets/web-bundled-packages.json" bundled)
string(REGEX MATCHALL "node_modules/[^\"]+" bundled "${bundled}")
foreach(package IN LISTS bundled)
  string(FIND "${copyright}" "\nFiles: web/${package}/*\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the copyright file does not name web/${package}")
  endif()
endforeach()
# ... and the header-only C++ libraries compiled into the programs; no holder is a licence sentence.
foreach(paragraph IN ITEMS "boost/*" "nlohmann/*")
  string(FIND "${copyright}" "\nFiles: ${paragraph}\nCopyright: " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the copyright file does not name ${paragraph}")
  endif()
endforeach()
string(REGEX MATCHALL "\nCopyright:[^\n]*(\n [^\n]*)*" holders "${copyright}")
if(holders MATCHES "LIABLE|[Ll]iable")
  message(FATAL_ERROR "a Copyright field of the copyright file holds a licence sentence:\n${holders}")
endif()
if(NOT bundled OR NOT copyright MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
  message(FATAL_ERROR "unexpected copyright file:\n${copyright}")
endif()
file(REMOVE_RECURSE "${out}")
message(STATUS "package check passed: ${packages}")
