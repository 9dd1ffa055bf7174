# huvela_module(NAME PUBLIC_DEPS ... [EXCLUDE regex ...])
# Builds src/platform/NAME/*.cpp into the static library huvela_NAME, leaving
# out the files whose paths match an EXCLUDE pattern (built into a library of
# their own). A folder that holds only headers becomes an interface library.
function(huvela_module name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/platform/${name}/*.cpp)
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(sources)
    add_library(huvela_${name} STATIC ${sources})
    target_include_directories(huvela_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(huvela_${name} PRIVATE ${HUVELA_WARNINGS})
    target_link_libraries(huvela_${name} PUBLIC ${ARG_PUBLIC_DEPS})
  else()
    add_library(huvela_${name} INTERFACE)
    target_include_directories(huvela_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(huvela_${name} INTERFACE ${ARG_PUBLIC_DEPS})
  endif()
endfunction()

# huvela_test(NAME SOURCES_DIR [NO_RECURSE] DEPS ...)
# One test program per test folder (with its sub-folders, unless NO_RECURSE);
# every TEST in it becomes a CTest test.
function(huvela_test name dir)
  cmake_parse_arguments(ARG "NO_RECURSE" "" "DEPS" ${ARGN})
  if(ARG_NO_RECURSE)
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_compile_options(${name} PRIVATE ${HUVELA_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} huvela_testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    HUVELA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    HUVELA_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
