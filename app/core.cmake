# The settings file with its INI layer, and the sound cues.
add_library(marshdash_settings STATIC
    ${CMAKE_CURRENT_LIST_DIR}/high_scores.cpp
    ${CMAKE_CURRENT_LIST_DIR}/locations.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/score_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
)
marshdash_headers(marshdash_settings FILES app/high_scores.h app/locations.h app/profile.h app/score_writer.h
    app/settings.h app/settings_keys.h)
find_package(Threads REQUIRED)
target_link_libraries(marshdash_settings PUBLIC marshdash_game marshdash_sign_config Threads::Threads)
# The installed data folder as seen from the installed program (dist/).
if(DEFINED MARSHDASH_DATA_FROM_PROGRAM)
    target_compile_definitions(marshdash_settings PRIVATE MARSHDASH_DATA_FROM_PROGRAM="${MARSHDASH_DATA_FROM_PROGRAM}")
endif()

find_package(SDL2 REQUIRED)
find_package(ALSA REQUIRED)   # its error handler, to keep its reports off standard error
add_library(marshdash_sound STATIC ${CMAKE_CURRENT_LIST_DIR}/sound.cpp)
marshdash_headers(marshdash_sound FILES app/sound.h)
target_link_libraries(marshdash_sound PUBLIC marshdash_game PRIVATE SDL2::SDL2 ALSA::ALSA)

# Which signs Settings.ini names, and the text forms of their values.
add_library(marshdash_sign_settings STATIC ${CMAKE_CURRENT_LIST_DIR}/sign_settings.cpp)
marshdash_headers(marshdash_sign_settings FILES app/sign_settings.h)
target_link_libraries(marshdash_sign_settings PUBLIC marshdash_settings marshdash_terminal PRIVATE marshdash_glyphs)
