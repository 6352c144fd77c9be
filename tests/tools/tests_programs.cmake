# Tests that run the programs built from tools/ as their users do. Each test program gets the path of
# every program it starts as TESSALY_TOOL_<target> and is built after them and after the targets named
# by DEPENDS; a test whose programs are not all part of this build is left out.
function(tessaly_tool_test stem)
  cmake_parse_arguments(arg "" "" "PROGRAMS;LIBS;DEPENDS" ${ARGN})
  foreach(program IN LISTS arg_PROGRAMS)
    if(NOT TARGET ${program})
      return()
    endif()
  endforeach()
  set(target tools_${stem})
  add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/${stem}.cpp)
  target_link_libraries(${target} PRIVATE tessaly_platform ${arg_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -Og -g1)
  target_compile_definitions(${target} PRIVATE
    TESSALY_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TESSALY_BINARY_DIR="${CMAKE_BINARY_DIR}")
  foreach(program IN LISTS arg_PROGRAMS)
    target_compile_definitions(${target} PRIVATE TESSALY_TOOL_${program}="$<TARGET_FILE:${program}>")
    add_dependencies(${target} ${program})
  endforeach()
  foreach(dependency IN LISTS arg_DEPENDS)
    add_dependencies(${target} ${dependency})
  endforeach()
  tessaly_discover_tests(${target})
endfunction()

set(tessaly_tool_programs tessaly_display_demo tessaly_gca tessaly_input_probe picture_to_bmp q8asm q8dis
    tessaly_mkdemo q8run sdl_probe sjis_table_gen tessaly_sprite_demo tessaly_stage_demo tessaly_testcard)
tessaly_tool_test(command_line_test PROGRAMS ${tessaly_tool_programs})
find_package(PNG REQUIRED)
tessaly_tool_test(stage_demo_test PROGRAMS tessaly_stage_demo LIBS PNG::PNG)
tessaly_tool_test(gca_test PROGRAMS tessaly_gca picture_to_bmp LIBS tessaly_foundation_core)
tessaly_tool_test(mkdemo_test PROGRAMS tessaly_mkdemo LIBS tessaly_graphics tessaly_sound tessaly_script_state PNG::PNG DEPENDS tessaly_demo_data)
