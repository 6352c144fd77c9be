# The map window's tests run it on the menu fixture's engine core, under the root game task too: they
# assemble its script with q8asm and write the map's definitions with the SPD writer. The battle
# status window's tests write their definitions with the SPD writer and their variable memory with
# tools/script_data's writer.
if(TARGET game_map_window_test)
  target_link_libraries(game_map_window_test PRIVATE tessaly_game_app tessaly_script_asm tessaly_sprite_data_writer)
endif()
if(TARGET game_battle_status_window_test)
  target_link_libraries(game_battle_status_window_test PRIVATE tessaly_sprite_data_writer tessaly_script_data_writer)
endif()
