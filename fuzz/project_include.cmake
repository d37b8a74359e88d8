# For a checkout whose top-level CMakeLists.txt does not add fuzz/ itself:
#   cmake -DFUZZ=ON -DCMAKE_PROJECT_INCLUDE=<checkout>/fuzz/project_include.cmake ...
# reads fuzz/CMakeLists.txt after the whole top level (the libraries under
# test must exist first). A deferred call expands its arguments when it runs,
# hence the path kept in a variable of its own.
if(FUZZ)
  set(FUZZ_LISTFILE "${CMAKE_CURRENT_LIST_DIR}/CMakeLists.txt")
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL include "${FUZZ_LISTFILE}")
endif()
