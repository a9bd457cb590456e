# Helpers that give every native domain folder the same shape:
#   <folder>/*.cpp          -> static library talvoy_<folder> (alias talvoy::<folder>)
#   <folder>/*_test.cpp     -> test executable <folder>_tests, registered with CTest
#   <folder>/*_bench.cpp    -> benchmark executable <folder>_bench (not run by CTest)
#   <folder>/*_vips.cpp     -> the image module talvoy-images.so (native/image_module)
# Warnings are errors only for our own code.

set(TALVOY_WARNINGS -Wall -Wextra -Wpedantic -Werror)

function(talvoy_warnings target)
  target_compile_options(${target} PRIVATE ${TALVOY_WARNINGS})
endfunction()

# talvoy_domain(<name> [DEPS <targets...>] [TEST_DEPS <targets...>] [BENCH_DEPS <targets...>]
#               [TESTS_REGISTERED_APART])
# TESTS_REGISTERED_APART: the test executable is built but its tests are not discovered; the
# domain registers how it runs (tests that need a display of their own).
function(talvoy_domain name)
  cmake_parse_arguments(D "TESTS_REGISTERED_APART" "" "DEPS;TEST_DEPS;BENCH_DEPS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "(_test|_bench|_main|_vips)\\.cpp$")
  # <folder>/*_vips.cpp need libvips: they go into the image module (native/image_module)
  # that the program loads on first use, never into the domain's library.
  file(GLOB image_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_vips.cpp)
  if(image_sources)
    set_property(GLOBAL APPEND PROPERTY TALVOY_IMAGE_SOURCES ${image_sources})
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)

  set(lib talvoy_${name})
  if(sources)
    add_library(${lib} STATIC ${sources})
    target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR}/native ${PROJECT_BINARY_DIR}/native)
    target_link_libraries(${lib} PUBLIC ${D_DEPS})
  else()
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${PROJECT_SOURCE_DIR}/native ${PROJECT_BINARY_DIR}/native)
    target_link_libraries(${lib} INTERFACE ${D_DEPS})
  endif()
  add_library(talvoy::${name} ALIAS ${lib})
  if(sources)
    talvoy_warnings(${lib})
  endif()

  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${lib} ${D_TEST_DEPS} GTest::gmock GTest::gtest_main)
    talvoy_warnings(${name}_tests)
  endif()
  if(tests AND NOT D_TESTS_REGISTERED_APART)
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES LABELS "${name}" ENVIRONMENT "TALVOY_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()

  if(benches AND TALVOY_BENCHMARKS)
    add_executable(${name}_bench ${benches})
    target_link_libraries(${name}_bench PRIVATE ${lib} ${D_BENCH_DEPS} benchmark::benchmark benchmark::benchmark_main)
    talvoy_warnings(${name}_bench)
  endif()
endfunction()

# talvoy_missing_tools(<family> <tool>...) registers <family>_tools in place of a family of tests
# whose tools were not found: it fails in CI and under scripts/test, and is reported as skipped
# elsewhere, naming the tools either way.
function(talvoy_missing_tools family)
  add_test(NAME ${family}_tools COMMAND sh ${PROJECT_SOURCE_DIR}/tests/missing_tools.sh ${family} ${ARGN})
  set_tests_properties(${family}_tools PROPERTIES SKIP_RETURN_CODE 77 LABELS "${family}")
endfunction()

# The names of the programs among <tools> that find_program does not find, in <out>.
function(talvoy_find_tools out)
  set(missing)
  foreach(tool ${ARGN})
    string(MAKE_C_IDENTIFIER "TALVOY_TOOL_${tool}" variable)
    find_program(${variable} ${tool})
    if(NOT ${variable})
      list(APPEND missing ${tool})
    endif()
  endforeach()
  set(${out} ${missing} PARENT_SCOPE)
endfunction()

# talvoy_link_beside(<built> <target>...) links the file that target <built> makes (the renderer
# `clipwright`, the image module talvoy-images.so, the web process module
# talvoy-web-extension.so) into each target's output folder after it is built, under its own
# name, where the program looks for it (as in the package).
function(talvoy_link_beside built)
  foreach(target ${ARGN})
    add_dependencies(${target} ${built})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${built}>
              $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_NAME:${built}>)
  endforeach()
endfunction()

# talvoy_test_costs(<test> <seconds> ...) gives long tests of this folder their measured duration
# as COST, so `ctest -j` starts the longest first instead of after the hundreds of short ones.
# CTest's own measurements (Testing/Temporary/CTestCostData.txt) take over once a build folder has
# run its tests; a fresh clone has none. Tests not registered here (a missing tool) are passed over.
function(talvoy_test_costs)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs test seconds)
    if(TEST ${test})
      set_tests_properties(${test} PROPERTIES COST ${seconds})
    endif()
  endwhile()
endfunction()
