# The bonus program's window tests run its windows under its root task on an engine core, as the game's
# menu tests do: q8asm assembles their script and the SPD writer makes the title menu's definition.
# The identity test runs the bonus program on a data folder written by the script-data writer.
foreach(stem IN ITEMS bonus_root_game_task_test image_menu_window_test bonus_album_window_test)
  if(TARGET bonus_${stem})
    target_link_libraries(bonus_${stem} PRIVATE tessaly_script_asm tessaly_sprite_data_writer)
  endif()
endforeach()
if(TARGET bonus_bonus_identity_test)
  target_link_libraries(bonus_bonus_identity_test PRIVATE tessaly_script_data_writer)
endif()
