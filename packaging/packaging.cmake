# The Debian package: `talvoy` with the renderer `clipwright`, the image module talvoy-images.so
# and the web process module talvoy-web-extension.so beside it in /usr/lib/talvoy (the program
# looks for them in its own folder), the command
# /usr/bin/talvoy linked to it,
# the desktop entry that declares the "talvoy" URL scheme, the icons, the AppStream description,
# the manual page, and the copyright file and changelog in /usr/share/doc/talvoy. The package's
# programs are stripped of their symbols and .comment, carry the release build's hardening, and
# the marker that leaves their updates to the package manager; it has no maintainer scripts.
#   cmake --build build/release --target package
set(TALVOY_PACKAGE_VERSION "0.4.0" CACHE STRING "Version of the Debian package (the application's version)")
set(TALVOY_PROGRAM_DIR "lib/talvoy")  # under the package's /usr

install(TARGETS talvoy clipwright RUNTIME DESTINATION ${TALVOY_PROGRAM_DIR} COMPONENT talvoy)
install(TARGETS talvoy-images talvoy-web-extension LIBRARY DESTINATION ${TALVOY_PROGRAM_DIR} COMPONENT talvoy)
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK \"../${TALVOY_PROGRAM_DIR}/talvoy\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/talvoy\" SYMBOLIC)"
  COMPONENT talvoy)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/com.brenvaltiko.talvoy.desktop
        DESTINATION share/applications COMPONENT talvoy)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/com.brenvaltiko.talvoy.metainfo.xml
        DESTINATION share/metainfo COMPONENT talvoy)
foreach(icon IN ITEMS "32x32" "128x128" "128x128@2x")
  set(folder ${icon})
  if(icon STREQUAL "128x128@2x")
    set(folder "256x256")
  endif()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${icon}.png DESTINATION share/icons/hicolor/${folder}/apps
          RENAME talvoy.png COMPONENT talvoy)
endforeach()

# The documents Debian expects: the copyright file (made from the licences of what the web build
# bundled, native/assets writes that list, and of what the programs embed from Debian packages),
# the changelog and the manual page, both compressed without a time stamp.
set(package_docs ${PROJECT_BINARY_DIR}/packaging)
set(bundled_packages ${PROJECT_BINARY_DIR}/native/assets/web-bundled-packages.json)
# Embedded from Debian packages: Files pattern, that package's copyright file, the Files patterns
# there whose holders count, a comment. The header-only C++ libraries are compiled into the
# programs; every other library they use is linked as a shared library (a dependency).
set(inter_copyright /usr/share/doc/fonts-inter-variable/copyright)
set(boost_copyright /usr/share/doc/libboost1.81-dev/copyright)
set(json_copyright /usr/share/doc/nlohmann-json3-dev/copyright)
set(embedded
  --embedded "studio3d/Inter*" ${inter_copyright} "*"
             "The 3D studio's fonts, made at build time and embedded in the web interface."
  --embedded "boost/*" ${boost_copyright} "*,libs/asio/*,libs/beast/*"
             "Boost.Asio, Boost.Beast and the Boost headers they include, compiled into talvoy's MCP server."
  --embedded "nlohmann/*" ${json_copyright}
             "*,include/nlohmann/detail/conversions/to_chars.hpp,include/nlohmann/detail/output/serializer.hpp"
             "nlohmann/json (header-only), compiled into talvoy, talvoy-images.so and clipwright.")
add_custom_command(
  OUTPUT ${package_docs}/copyright
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/make_copyright.py --bundled ${bundled_packages}
          ${embedded} --out ${package_docs}/copyright
  DEPENDS ${bundled_packages} ${inter_copyright} ${boost_copyright} ${json_copyright}
          ${CMAKE_CURRENT_LIST_DIR}/make_copyright.py
  COMMENT "Writing the package's copyright file"
  VERBATIM)
foreach(document IN ITEMS changelog talvoy.1)
  add_custom_command(
    OUTPUT ${package_docs}/${document}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_docs}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/${document} ${package_docs}/${document}
    COMMAND gzip -9nf ${package_docs}/${document}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${document}
    VERBATIM)
endforeach()
add_custom_target(talvoy_package_docs ALL
  DEPENDS ${package_docs}/copyright ${package_docs}/changelog.gz ${package_docs}/talvoy.1.gz)
add_dependencies(talvoy_package_docs talvoy_embedded_assets)
install(FILES ${package_docs}/copyright ${package_docs}/changelog.gz
        DESTINATION share/doc/talvoy COMPONENT talvoy)
install(FILES ${package_docs}/talvoy.1.gz DESTINATION share/man/man1 COMPONENT talvoy)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^talvoy \\(${TALVOY_PACKAGE_VERSION}\\) ")
  message(WARNING "packaging/changelog has no entry for ${TALVOY_PACKAGE_VERSION} on top: ${changelog_head}")
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "talvoy")
set(CPACK_PACKAGE_VERSION ${TALVOY_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Talvoy")
set(CPACK_PACKAGE_CONTACT "Talvoy <support@talvoy.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop workshop for a mobile app's store presence")
set(CPACK_PACKAGE_DESCRIPTION
  "Talvoy is where the maker of a mobile app runs its presence in the App Store
and on Google Play: store listings and their translations, screenshots in
device frames and preview videos, builds and releases, Apple Ads and Google
Ads campaigns, and the app's hosted pages. A local MCP server lets AI coding
agents work on the same projects.

Keys and sign-in sessions are kept in the system keyring through the Secret
Service.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://talvoy.app/")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/prepare_package.cmake)
set(CPACK_TALVOY_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found by shlibdeps: the window decodes media through GStreamer, and designs name Arial and
# Courier New, which resolve to the metric-compatible Liberation fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-libav, gstreamer1.0-plugins-good, fonts-liberation2")
# Saving a key needs a Secret Service; the colour picker asks the desktop portal.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | keepassxc | kwalletmanager, xdg-desktop-portal")
if(NOT DEFINED CPACK_DEBIAN_COMPRESSION_TYPE)
  set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
endif()
include(CPack)

# The package is tested once, as Debian ships it: not in the sanitizer build.
if(NOT TALVOY_SANITIZE)
  # The scripts that write the copyright file and the update package, on small fixtures.
  add_test(NAME packaging_scripts COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/scripts_test.py)
  set_tests_properties(packaging_scripts PROPERTIES LABELS "packaging")
  # Need everything built (the test run builds everything first). Each test makes its own package
  # in a folder of its own.
  add_test(NAME packaging_deb
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/check_package.cmake)
  set_tests_properties(packaging_deb PROPERTIES LABELS "packaging" TIMEOUT 120 RUN_SERIAL TRUE)
  add_test(NAME packaging_lintian
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${CMAKE_CURRENT_LIST_DIR}
                   -P ${CMAKE_CURRENT_LIST_DIR}/lint_package.cmake)
  set_tests_properties(packaging_lintian PROPERTIES LABELS "packaging" TIMEOUT 300 RUN_SERIAL TRUE)
  # The update check of the program as the package installs it (dpkg -x into a temporary root) and
  # of the same files without the package's marker, in real windows under Xvfb.
  if(XVFB AND DBUS_DAEMON AND WEBKIT_WEBDRIVER)
    add_test(NAME packaging_updates
             COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/e2e/on_xvfb.py --xvfb ${XVFB} --dbus-daemon ${DBUS_DAEMON} --
                     /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/updates_test.py ${PROJECT_BINARY_DIR}
                     ${PROJECT_BINARY_DIR}/test-results/package-updates)
    set_tests_properties(packaging_updates PROPERTIES LABELS "packaging" TIMEOUT 300 RUN_SERIAL TRUE
                         FAIL_REGULAR_EXPRESSION "FAIL ")
  endif()
endif()
