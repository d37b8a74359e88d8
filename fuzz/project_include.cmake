# For a checkout whose top-level CMakeLists.txt does not add fuzz/ itself:
#   cmake -DFUZZ=ON -DCMAKE_PROJECT_INCLUDE=<checkout>/fuzz/project_include.cmake ...
# reads fuzz/CMakeLists.txt after the whole top level (the libraries under
# test must exist first).
if(FUZZ)
  cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL include
                 "${CMAKE_CURRENT_LIST_DIR}/CMakeLists.txt")
endif()
