# The tournament chart's test writes its sprite definitions with tools/sprite_data's fixture builder
# and its variable memory with tools/script_data's writer.
if(TARGET game_tournament_window_test)
  target_link_libraries(game_tournament_window_test PRIVATE tessaly_sprite_data_writer tessaly_script_data_writer)
endif()
