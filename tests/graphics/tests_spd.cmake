# The SPD tests write their definition files with the fixture builder of tools/sprite_data.
foreach(stem IN ITEMS wsd_reader_test spd_data_test spd_object_test)
  if(TARGET graphics_${stem} AND TARGET tessaly_sprite_data_writer)
    target_link_libraries(graphics_${stem} PRIVATE tessaly_sprite_data_writer)
  endif()
endforeach()
