# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE): our wrapper of CPack's
# Debian generator module comes first.
list(PREPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/cpack")
