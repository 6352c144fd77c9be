# The timed Dwarfs' tests wait for a movie the stage's player opens: their clip comes from the
# test-movie writer (platform/movie_writer).
if(TARGET script_timed_dwarfs_test)
  target_link_libraries(script_timed_dwarfs_test PRIVATE tessaly_movie_writer)
endif()
