# The status and schedule windows' tests write their sprite definitions with tools/sprite_data's
# fixture builder and their variable memory with tools/script_data's writer.
foreach(stem IN ITEMS status_window_test schedule_window_test)
  if(TARGET game_${stem})
    target_link_libraries(game_${stem} PRIVATE tessaly_sprite_data_writer tessaly_script_data_writer)
  endif()
endforeach()
