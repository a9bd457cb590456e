# Helpers that give every native domain folder the same shape:
#   <folder>/*.cpp          -> static library talvoy_<folder> (alias talvoy::<folder>)
#   <folder>/*_test.cpp     -> test executable <folder>_tests, registered with CTest
#   <folder>/*_bench.cpp    -> benchmark executable <folder>_bench (not run by CTest)
# Warnings are errors only for our own code.

set(TALVOY_WARNINGS -Wall -Wextra -Wpedantic -Werror)

function(talvoy_warnings target)
  target_compile_options(${target} PRIVATE ${TALVOY_WARNINGS})
endfunction()

# talvoy_domain(<name> [DEPS <targets...>] [TEST_DEPS <targets...>] [BENCH_DEPS <targets...>])
function(talvoy_domain name)
  cmake_parse_arguments(D "" "" "DEPS;TEST_DEPS;BENCH_DEPS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(sources ${all_sources})
  list(FILTER sources EXCLUDE REGEX "(_test|_bench|_main)\\.cpp$")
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
