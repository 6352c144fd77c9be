# The script tests build their compiled-script and memory-definition fixtures with the writer under
# tools/script_data.
foreach(target script_script_bank_test script_variable_memory_test script_engine_core_test
               script_engine_application_test script_script_thread_test script_command_dispatch_test
               script_dwarf_test script_game_state_loop_test
               script_script_value_test script_system_variables_test)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE tessaly_script_data_writer)
  endif()
endforeach()
