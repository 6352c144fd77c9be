# The shop window's test runs it on the menus' headless engine core (its message window and input
# manager): it assembles the variable memory with q8asm and writes the art with the SPD writer.
if(TARGET game_shop_window_test)
  target_link_libraries(game_shop_window_test PRIVATE tessaly_game_app tessaly_script_asm tessaly_sprite_data_writer)
endif()
