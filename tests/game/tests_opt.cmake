# The options window's test runs the window on the menus' headless engine core (tessaly_game_app,
# tessaly_script_asm), writes its sprite definition with tools/sprite_data's fixture builder and its
# option variables with tools/script_data's writer.
if(TARGET game_options_window_test)
  target_link_libraries(game_options_window_test PRIVATE tessaly_game_app tessaly_script_asm
                        tessaly_sprite_data_writer tessaly_script_data_writer)
endif()
