# The album window's tests run it on the menu fixture's headless engine core: its script comes
# from q8asm's library and its sprite definitions from the fixture builder of tools/sprite_data.
if(TARGET game_album_window_test)
  target_link_libraries(game_album_window_test PRIVATE tessaly_script_asm tessaly_sprite_data_writer)
endif()
