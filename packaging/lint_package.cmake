# Builds the Debian package into a folder of its own and judges it as Debian's tools do: lintian
# must report no error and no warning beyond the tags allowed below, and the AppStream
# description inside the package must validate.
#   cmake -DBUILD_DIR=<build folder> -DSOURCE_DIR=<packaging folder> -P lint_package.cmake

# Tags lintian may report as errors or warnings, each with the reason it does not apply, one
# per line: `tag-name  # why`.
set(allowed_tags
  # CPack calls ldconfig after installing any shared object under /usr/lib; the one we ship is the
  # program's private image module in /usr/lib/talvoy, which ldconfig never reads.
  maintscript-calls-ldconfig
)

include(${CMAKE_CURRENT_LIST_DIR}/build_package.cmake)
set(out "${BUILD_DIR}/package-lint")
talvoy_build_package("${out}" packages)

set(suppress "")
if(allowed_tags)
  list(JOIN allowed_tags "," joined)
  set(suppress --suppress-tags "${joined}")
endif()
execute_process(COMMAND lintian --no-cfg --display-level ">=warning" --fail-on error,warning ${suppress} ${packages}
                RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR report MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian (exit ${status}) reports:\n${report}${errors}")
endif()

execute_process(COMMAND dpkg-deb -x ${packages} "${out}/root" RESULT_VARIABLE status)
set(metainfo "${out}/root/usr/share/metainfo/com.brenvaltiko.talvoy.metainfo.xml")
if(NOT status EQUAL 0 OR NOT EXISTS "${metainfo}")
  message(FATAL_ERROR "the package holds no AppStream file")
endif()
execute_process(COMMAND appstreamcli validate --no-net --pedantic "${metainfo}"
                RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate fails:\n${report}")
endif()
file(REMOVE_RECURSE "${out}")
message(STATUS "lintian and appstreamcli accept ${packages}")
