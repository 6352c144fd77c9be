# The game-state core's tests and those of its user-interface Dwarfs and commands build their
# compiled-script and memory-definition fixtures with the writer under tools/script_data.
foreach(target script_game_state_services_test script_game_state_commands_test script_timed_dwarfs_test
               script_text_mode_buttons_test)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE tessaly_script_data_writer)
  endif()
endforeach()
