# Run by cpack on the package's files once they are installed (and stripped) into its staging
# folder, before the package is made (CPACK_PRE_BUILD_SCRIPTS):
# - drops the .comment section (the compilers' names) from every program and module, as
#   Debian's own tools do when they strip;
# - puts the marker beside the program that tells it the package manager owns its folder, so
#   it leaves updates to the package manager. Only the package carries it: an unpacked build,
#   a plain `cmake --install` or the folder the update package is installed into update themselves.
set(program_dir "${CPACK_TEMPORARY_DIRECTORY}/usr/lib/talvoy")
if(NOT EXISTS "${program_dir}/talvoy")
  message(FATAL_ERROR "prepare_package: no program in ${program_dir}")
endif()
foreach(file IN ITEMS talvoy clipwright talvoy-images.so)
  execute_process(COMMAND "${CPACK_OBJCOPY_EXECUTABLE}" --remove-section=.comment "${program_dir}/${file}"
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "prepare_package: objcopy failed on ${file}: ${error}")
  endif()
endforeach()
file(INSTALL "${CPACK_TALVOY_PACKAGE_MARKER}" DESTINATION "${program_dir}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
