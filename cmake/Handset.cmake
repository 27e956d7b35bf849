# Helpers that give every deliverable its handset file name and wire tests and fuzzers.

# The host's part of the device (making one, choosing the current one, its folders) is for
# the platform, the host tools, the benchmarks and the tests. The suite's folders do not
# have it on their include path, so a handset program cannot reach past DeviceInfo.h.
set(HANDSET_HOST_INCLUDE_DIR ${CMAKE_SOURCE_DIR}/platform/host/include)

# The platform's internal interfaces between its own folders (the run folder and its sockets,
# the shell link, the protocols, the process start-up, the message store's pieces), as
# "handset/internal/...". On the include path of the platform's targets, the tests and the
# benchmarks only; coredll.dll exports what they declare and nothing else of its own.
set(HANDSET_INTERNAL_INCLUDE_DIR ${CMAKE_SOURCE_DIR}/platform/internal/include)

# handset_program(<target> FILE <name.exe> SOURCES ... [LIBS ...])
# A device program: its entry is ProgramMain, called by the platform's start-up code.
function(handset_program target)
  cmake_parse_arguments(P "" "FILE" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${P_SOURCES})
  # Only "$ORIGIN": a program in the store finds the libraries beside it, never the build's.
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${P_FILE} SUFFIX "" BUILD_WITH_INSTALL_RPATH ON)
  target_link_libraries(${target} PRIVATE handset_main coredll ${P_LIBS})
endfunction()

# handset_library(<target> FILE <name.dll> SOURCES ... [LIBS ...])
# A shared object under its handset name; its soname is that name so that a program
# linked against it finds it beside itself.
function(handset_library target)
  cmake_parse_arguments(P "" "FILE" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${P_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${P_FILE} PREFIX "" SUFFIX ""
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON BUILD_WITH_INSTALL_RPATH ON)
  target_link_libraries(${target} PRIVATE coredll ${P_LIBS})
endfunction()

# handset_test(<target> SOURCES ... [LIBS ...] [DEPENDS ...]): a GoogleTest binary registered
# with CTest; DEPENDS names the programs and libraries it runs, built before it.
function(handset_test target)
  if(HANDSET_FUZZ)
    return()
  endif()
  cmake_parse_arguments(P "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${target} ${P_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${target} PRIVATE coredll handset_test_support GTest::gtest_main ${P_LIBS})
  target_include_directories(${target} PRIVATE ${HANDSET_INTERNAL_INCLUDE_DIR})
  target_compile_definitions(${target} PRIVATE
    HANDSET_BIN_DIR="${HANDSET_BIN_DIR}" HANDSET_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 300 LABELS unit)
  if(P_DEPENDS)
    add_dependencies(${target} ${P_DEPENDS})
  endif()
endfunction()

# handset_fuzzer(<target> SOURCES ... [LIBS ...]): built only with -DHANDSET_FUZZ=ON under clang.
function(handset_fuzzer target)
  if(NOT HANDSET_FUZZ)
    return()
  endif()
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${P_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${target} PRIVATE coredll ${P_LIBS})
  set_property(GLOBAL APPEND PROPERTY HANDSET_FUZZERS ${target})
endfunction()

# handset_add_folders(<folder>...): adds each folder's CMakeLists.txt; files among the names
# are passed over. A folder that holds sources but no CMakeLists.txt stops the
# configuration, so that no program or library is left out of the build without a word; a
# folder that only says what it will hold is passed.
function(handset_add_folders)
  foreach(dir ${ARGN})
    cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    if(EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    else()
      file(GLOB_RECURSE sources ${dir}/*.cpp ${dir}/*.c ${dir}/*.h)
      if(sources)
        message(FATAL_ERROR "${dir} holds sources but has no CMakeLists.txt")
      endif()
    endif()
  endforeach()
endfunction()
