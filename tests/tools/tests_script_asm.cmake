# The script assembler's tests: the library itself, the q8asm and q8dis programs run as processes, and
# the demo data the build assembles into its data folder. The same source built with the game application library
# (tools_script_asm_game_test) holds only the test that starts the game program on that demo data; it
# is a program of its own so that the assembler's tests do not wait for the whole engine to build.
if(TARGET tessaly_script_asm)
  set(script_asm_tests tools_script_asm_test)
  if(TARGET tessaly_game_app)
    list(APPEND script_asm_tests tools_script_asm_game_test)
  endif()
  foreach(target IN LISTS script_asm_tests)
    add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/script_asm_test.cpp)
    target_link_libraries(${target} PRIVATE tessaly_script_asm GTest::gtest GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      TESSALY_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TESSALY_BINARY_DIR="${CMAKE_BINARY_DIR}"
      TESSALY_Q8ASM_EXE="$<TARGET_FILE:q8asm>" TESSALY_Q8DIS_EXE="$<TARGET_FILE:q8dis>")
    add_dependencies(${target} q8asm q8dis tessaly_demo_data)
    tessaly_discover_tests(${target})
  endforeach()
  if(TARGET tools_script_asm_game_test)
    target_link_libraries(tools_script_asm_game_test PRIVATE tessaly_game_app)
    target_compile_definitions(tools_script_asm_game_test PRIVATE TESSALY_SCRIPT_ASM_RUNS_THE_GAME)
  endif()
endif()
