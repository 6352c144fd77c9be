# The engine's image-shown test runs on the engine-frame fixture, which assembles its scripts with
# q8asm's assembler and includes the animation-script writer.
if(TARGET script_engine_image_shown_test)
  target_link_libraries(script_engine_image_shown_test PRIVATE tessaly_script_asm tessaly_sprite_data_writer)
endif()
