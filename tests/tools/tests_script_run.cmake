# q8run runs as a process: the test starts the program built beside it and reads the PNG frames it
# writes. Game folders of its own are assembled with q8asm's library and get SPD definitions from
# tools/sprite_data's writer.
if(TARGET q8run)
  find_package(PNG REQUIRED)
  add_executable(tools_script_run_test ${CMAKE_CURRENT_LIST_DIR}/script_run_test.cpp)
  target_link_libraries(tools_script_run_test PRIVATE tessaly_platform tessaly_script_data_writer tessaly_script_asm
                        tessaly_sprite_data_writer PNG::PNG
                        GTest::gtest GTest::gtest_main)
  target_compile_definitions(tools_script_run_test PRIVATE Q8RUN_PATH="$<TARGET_FILE:q8run>")
  add_dependencies(tools_script_run_test q8run)
  tessaly_discover_tests(tools_script_run_test)
endif()
