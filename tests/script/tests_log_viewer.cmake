# The log viewer's tests run assembled listings on the headless engine's frames and write the
# viewer's button animations with the animation-script writer.
if(TARGET script_log_viewer_test)
  target_link_libraries(script_log_viewer_test PRIVATE tessaly_script_asm tessaly_sprite_data_writer)
endif()
