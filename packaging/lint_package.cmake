# Builds the Debian package into a folder of its own and judges it as Debian's tools do: lintian
# must report no error and no warning, and none of the information tags that say a program
# lacks Debian's hardening or carries sections a stripped program should not; readelf must find
# that hardening in every program and module; and the AppStream description inside the package
# must validate.
#   cmake -DBUILD_DIR=<build folder> -DSOURCE_DIR=<packaging folder> -P lint_package.cmake

# Information tags that fail the check like a warning.
set(failing_info_tags "hardening-[a-z-]+" "binary-has-unneeded-section")

include(${CMAKE_CURRENT_LIST_DIR}/build_package.cmake)
set(out "${BUILD_DIR}/package-lint")
talvoy_build_package("${out}" packages)

execute_process(COMMAND lintian --no-cfg --display-level ">=info" --fail-on error,warning ${packages}
                RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors)
list(JOIN failing_info_tags "|" info_tags)
if(NOT status EQUAL 0 OR report MATCHES "(^|\n)[EW]: " OR report MATCHES "(^|\n)I: [^\n]*: (${info_tags})( |\n)")
  message(FATAL_ERROR "lintian (exit ${status}) reports:\n${report}${errors}")
endif()

execute_process(COMMAND dpkg-deb -x ${packages} "${out}/root" RESULT_VARIABLE status)
set(metainfo "${out}/root/usr/share/metainfo/com.brenvaltiko.talvoy.metainfo.xml")
if(NOT status EQUAL 0 OR NOT EXISTS "${metainfo}")
  message(FATAL_ERROR "the package holds no AppStream file")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/check_hardening.cmake)
talvoy_check_hardening("${out}/root/usr/lib/talvoy" talvoy clipwright talvoy-images.so
                       talvoy-web-extension.so)
execute_process(COMMAND appstreamcli validate --no-net --pedantic "${metainfo}"
                RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate fails:\n${report}")
endif()
file(REMOVE_RECURSE "${out}")
message(STATUS "lintian, readelf and appstreamcli accept ${packages}")
