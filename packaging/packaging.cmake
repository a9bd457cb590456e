# The Debian package: `talvoy` with the renderer `clipwright` beside it in /opt/talvoy (the
# program looks for the renderer in its own folder, and the updater replaces both there), a
# command in /usr/bin, the desktop entry that declares the "talvoy" URL scheme, and the icons.
#   cmake --build build/release --target package
set(TALVOY_INSTALL_DIR "/opt/talvoy")
set(TALVOY_PACKAGE_VERSION "0.4.0" CACHE STRING "Version of the Debian package (the application's version)")

install(TARGETS talvoy clipwright RUNTIME DESTINATION ${TALVOY_INSTALL_DIR} COMPONENT talvoy)
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK \"${TALVOY_INSTALL_DIR}/talvoy\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/talvoy\" SYMBOLIC)"
  COMPONENT talvoy)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/com.brenvaltiko.talvoy.desktop
        DESTINATION share/applications COMPONENT talvoy)
foreach(icon IN ITEMS "32x32" "128x128" "128x128@2x")
  set(folder ${icon})
  if(icon STREQUAL "128x128@2x")
    set(folder "256x256")
  endif()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${icon}.png DESTINATION share/icons/hicolor/${folder}/apps
          RENAME talvoy.png COMPONENT talvoy)
endforeach()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "talvoy")
set(CPACK_PACKAGE_VERSION ${TALVOY_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Talvoy")
set(CPACK_PACKAGE_CONTACT "Talvoy <support@talvoy.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Talvoy desktop application")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found by shlibdeps: the window decodes media through GStreamer, and designs name Arial and
# Courier New, which resolve to the metric-compatible Liberation fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-libav, gstreamer1.0-plugins-good, fonts-liberation2")
if(NOT DEFINED CPACK_DEBIAN_COMPRESSION_TYPE)
  set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
endif()
include(CPack)

# Needs `talvoy` and `clipwright` built (the test run builds everything first).
add_test(NAME packaging_deb
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/check_package.cmake)
set_tests_properties(packaging_deb PROPERTIES LABELS "packaging" TIMEOUT 120 RUN_SERIAL TRUE)
