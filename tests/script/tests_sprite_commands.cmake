# The sprite and background command tests run assembled listings on the headless engine's frames.
if(TARGET script_sprite_commands_test)
  target_link_libraries(script_sprite_commands_test PRIVATE tessaly_script_asm tessaly_sprite_data_writer)
endif()
