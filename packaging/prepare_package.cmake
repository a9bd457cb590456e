# Run by cpack on the package's files once they are installed (and stripped) into its staging
# folder, before the package is made (CPACK_PRE_BUILD_SCRIPTS):
# - drops the .comment section (the compilers' names) from every program and module, as
#   Debian's own tools do when they strip;
# - puts the marker beside the program that tells it the package manager owns its folder, so
#   it leaves updates to the package manager. Only the package carries it: an unpacked build,
#   a plain `cmake --install` or the folder the update package is installed into update themselves;
# - adds the package's lintian overrides.
set(program_dir "${CPACK_TEMPORARY_DIRECTORY}/usr/lib/talvoy")
if(NOT EXISTS "${program_dir}/talvoy")
  message(FATAL_ERROR "prepare_package: no program in ${program_dir}")
endif()
foreach(file IN ITEMS talvoy clipwright talvoy-images.so talvoy-web-extension.so)
  execute_process(COMMAND "${CPACK_OBJCOPY_EXECUTABLE}" --remove-section=.comment "${program_dir}/${file}"
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "prepare_package: objcopy failed on ${file}: ${error}")
  endif()
endforeach()
# file(COPY), not file(INSTALL): cpack's DESTDIR must not be put in front of the staging folder.
set(readable FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY "${CPACK_TALVOY_PACKAGING_DIR}/installed-by-package" DESTINATION "${program_dir}" ${readable})
set(overrides "${CPACK_TEMPORARY_DIRECTORY}/usr/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_TALVOY_PACKAGING_DIR}/lintian-overrides" "${overrides}/talvoy")
file(CHMOD "${overrides}/talvoy" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
