# The compiler warnings of the suite's own code. Every library, program,
# test and tool links it PRIVATE, so the flags stay off third-party code and
# never reach a target through another; suite_finish_targets() refuses a
# target that does not link it.
add_library(suite_warnings INTERFACE)
target_compile_options(suite_warnings INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # False warnings of g++ 12, all from inlined library code: the sized
  # delete of Asio's coroutine frames is taken as mismatched with their
  # allocation, and at -O3 (Release) std::string's memcpy and memcmp are
  # given impossible sizes (-Wrestrict, -Wstringop-overread).
  target_compile_options(suite_warnings INTERFACE -Wno-mismatched-new-delete -Wno-restrict -Wno-stringop-overread)
endif()
if(SUITE_WERROR)
  target_compile_options(suite_warnings INTERFACE -Werror)
endif()

# suite_check_includes(TARGET DIR folder | FILES file...) has the build of
# TARGET check the quoted includes of its files (DIR: every .cpp and .hpp
# below the folder) against what TARGET links: a header of a suite library
# that TARGET does not link directly, or a suite library that TARGET links
# but whose headers none of its files include, fails the build with the
# file and the header named (cmake/check_includes.cmake). Headers of no
# library (testdata/, a test's own folder) are read for their includes too.
function(suite_check_includes target)
  cmake_parse_arguments(CHECK "" "DIR" "FILES" ${ARGN})
  set(files)
  if(CHECK_DIR)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CHECK_DIR}/*.cpp ${CHECK_DIR}/*.hpp)
  endif()
  foreach(file ${CHECK_FILES})
    get_filename_component(file ${file} ABSOLUTE)
    list(APPEND files ${file})
  endforeach()
  if(NOT files)
    message(FATAL_ERROR "suite_check_includes(${target}): no files")
  endif()
  set_property(GLOBAL APPEND PROPERTY SUITE_CHECKED_TARGETS ${target})
  set_property(GLOBAL PROPERTY SUITE_CHECKED_FILES_${target} ${files})
endfunction()

# Called once at the end of the top-level CMakeLists.txt, when every
# target's links are known: the include checks, and the warnings check.
function(suite_finish_targets)
  get_property(targets GLOBAL PROPERTY SUITE_CHECKED_TARGETS)
  # The headers of no library, which a check may read through.
  file(GLOB_RECURSE fixtures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/testdata/*.hpp ${PROJECT_SOURCE_DIR}/tests/*.hpp)
  foreach(target ${targets})
    get_property(files GLOBAL PROPERTY SUITE_CHECKED_FILES_${target})
    get_target_property(links ${target} LINK_LIBRARIES)
    set(list_file ${PROJECT_BINARY_DIR}/include-check/${target}.cmake)
    set(stamp ${PROJECT_BINARY_DIR}/include-check/${target}.stamp)
    file(CONFIGURE OUTPUT ${list_file} CONTENT
      "set(CHECKED \"${target}\")\nset(FILES \"${files}\")\nset(LINKS \"${links}\")\n" @ONLY)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp}
              -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
      DEPENDS ${files} ${fixtures} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
      COMMENT "Checking the includes of ${target}")
    add_custom_target(${target}-includes DEPENDS ${stamp})
    add_dependencies(${target} ${target}-includes)
  endforeach()

  # CMake accepts static libraries that link each other in a circle; the
  # layers must not.
  foreach(target ${targets})
    get_target_property(reach ${target} LINK_LIBRARIES)
    set(done)
    while(reach)
      list(POP_FRONT reach lib)
      if(lib STREQUAL target)
        message(FATAL_ERROR "${target} links itself through the libraries it links: the layers make a circle")
      endif()
      if((lib IN_LIST done) OR NOT (lib IN_LIST targets))
        continue()
      endif()
      list(APPEND done ${lib})
      get_target_property(next ${lib} LINK_LIBRARIES)
      list(APPEND reach ${next})
    endwhile()
  endforeach()

  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(built DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${built})
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        get_target_property(links ${target} LINK_LIBRARIES)
        if(NOT "suite_warnings" IN_LIST links)
          message(FATAL_ERROR "${target} does not link suite_warnings")
        endif()
      endif()
    endforeach()
  endwhile()
endfunction()

# suite_program(NAME SOURCES file... LIBS lib...) declares one program of
# the suite in its folder NAME-cmd/: the library NAME-lib of its SOURCES
# (everything but main.cpp, so unit tests can drive its Cli rows and
# operation) on the LIBS the folder's files include, and the executable NAME
# from main.cpp, which a Windows build makes as NAME.exe (static, see
# cmake/windows.cmake).
function(suite_program name)
  cmake_parse_arguments(PROGRAM "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT PROGRAM_SOURCES)
    message(FATAL_ERROR "suite_program(${name}): no SOURCES")
  endif()
  if(NOT PROGRAM_LIBS)
    message(FATAL_ERROR "suite_program(${name}): no LIBS")
  endif()
  add_library(${name}-lib STATIC ${PROGRAM_SOURCES})
  target_include_directories(${name}-lib PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}-lib PUBLIC ${PROGRAM_LIBS} PRIVATE suite_warnings)
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}-lib suite_warnings)
  suite_check_includes(${name}-lib DIR ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
