# The playlist player and the playlist control functions: one timeline over the segments
# of a playlist that the catch manager caches, played by the player core.
add_library(vexa_engine_playlist_player STATIC
  ${CMAKE_CURRENT_LIST_DIR}/media_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/playlist_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/playlist_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/playlist_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/segment_failure_run.cpp)
target_link_libraries(vexa_engine_playlist_player
  PUBLIC vexa_engine_player vexa_engine_cache vexa_engine_flv vexa_engine_playlist
         vexa_engine_subtitle vexa_engine_base)
vexa_layer(vexa_engine_playlist_player engine)
