# The title menu's and the command menu's tests run the menus under the root game task on an engine
# core: they assemble its script with q8asm and write the menus' definitions with the SPD writer.
foreach(stem IN ITEMS title_menu_window_test command_menu_window_test)
  if(TARGET game_${stem})
    target_link_libraries(game_${stem} PRIVATE tessaly_game_app tessaly_script_asm tessaly_sprite_data_writer)
  endif()
endforeach()
