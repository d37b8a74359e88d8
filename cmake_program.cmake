# A program of the package: its steps as a static library <name>_core (every
# .cpp of the folder but main.cpp), the executable from main.cpp, installed in
# the bin/ of the prefix, and, with BUILD_TESTING, its tests (tests/*.cpp of
# the folder) as one GoogleTest program.
function(package_program dir core exe)
  set(src ${CMAKE_SOURCE_DIR}/${dir})
  file(GLOB core_srcs CONFIGURE_DEPENDS ${src}/*.cpp)
  list(FILTER core_srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${core} STATIC ${core_srcs})
  target_link_libraries(${core} PUBLIC common ${ARGN})
  add_executable(${exe} ${src}/main.cpp)
  target_link_libraries(${exe} PRIVATE ${core})
  install(TARGETS ${exe} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT BUILD_TESTING)
    return()
  endif()
  file(GLOB test_srcs CONFIGURE_DEPENDS ${src}/tests/*.cpp)
  add_executable(${core}_tests ${test_srcs})
  target_link_libraries(${core}_tests PRIVATE ${core} testsupport GTest::gtest_main)
  target_compile_definitions(${core}_tests PRIVATE
    SHARED_DATA_DIR="${SHARED_DATA_DIR}"
    TEST_SOURCE_DIR="${src}/tests"
    GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/golden"
    PROGRAM_FILE="$<TARGET_FILE:${exe}>")
  # The tests run the program itself as its user would (in a terminal).
  add_dependencies(${core}_tests ${exe})
  gtest_discover_tests(${core}_tests DISCOVERY_TIMEOUT 60)
endfunction()
