# The game's user-interface tests write their sprite definitions with the fixture builder of
# tools/sprite_data.
foreach(stem IN ITEMS local_spd_bank_test ui_part_test sprite_group_test)
  if(TARGET game_${stem} AND TARGET tessaly_sprite_data_writer)
    target_link_libraries(game_${stem} PRIVATE tessaly_sprite_data_writer)
  endif()
endforeach()
