# The sound and movie command tests run assembled listings on the headless engine's frames; their
# movie clips come from the test-movie writer (platform/movie_writer).
if(TARGET script_sound_commands_test)
  target_link_libraries(script_sound_commands_test PRIVATE tessaly_script_asm tessaly_sprite_data_writer
                        tessaly_movie_writer)
endif()
