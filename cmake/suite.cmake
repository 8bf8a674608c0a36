# suite_program(NAME SOURCES file...) declares one program of the suite in
# its folder NAME-cmd/: the library NAME-lib of its SOURCES (everything but
# main.cpp, so unit tests can drive its Cli rows and operation), and the
# executable NAME from main.cpp, which a Windows build makes as NAME.exe
# (static, see cmake/windows.cmake). Programs sit on the top layer: they
# link dedu-zoz and nothing below it directly.
function(suite_program name)
  cmake_parse_arguments(PROGRAM "" "" "SOURCES" ${ARGN})
  if(NOT PROGRAM_SOURCES)
    message(FATAL_ERROR "suite_program(${name}): no SOURCES")
  endif()
  add_library(${name}-lib STATIC ${PROGRAM_SOURCES})
  target_include_directories(${name}-lib PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}-lib PUBLIC dedu-zoz)
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}-lib)
endfunction()
