# The panels' tests write their sprite definitions with tools/sprite_data's fixture builder and
# their variable memory with tools/script_data's writer.
foreach(stem IN ITEMS date_window_test name_window_test body_window_test money_window_test sliding_panel_test)
  if(TARGET game_${stem})
    target_link_libraries(game_${stem} PRIVATE tessaly_sprite_data_writer tessaly_script_data_writer)
  endif()
endforeach()
