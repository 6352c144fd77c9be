# The animation-script tests build their script files with the fixture writer.
foreach(anim_test IN ITEMS graphics_anim_script_test graphics_anim_object_test)
  if(TARGET ${anim_test} AND TARGET tessaly_sprite_data_writer)
    target_link_libraries(${anim_test} PRIVATE tessaly_sprite_data_writer)
  endif()
endforeach()
