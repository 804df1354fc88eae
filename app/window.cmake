# The window program: Qt Widgets over the game session, which holds the
# engine, the sign link, the settings and the sound cues.
find_package(Qt6 COMPONENTS Widgets REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

# One game without a window: the session, its loop, host and clock, scores,
# the player's keys and name. Qt Gui at most: nothing here makes a widget.
find_package(Qt6 COMPONENTS Gui REQUIRED)
add_library(marshdash_session STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/game_loop.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/game_loop.h
    ${CMAKE_CURRENT_SOURCE_DIR}/game_session.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/game_session.h
    ${CMAKE_CURRENT_SOURCE_DIR}/key_map.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/key_map.h
    ${CMAKE_CURRENT_SOURCE_DIR}/paused_frame.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/paused_frame.h
    ${CMAKE_CURRENT_SOURCE_DIR}/player_name.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/player_name.h
    ${CMAKE_CURRENT_SOURCE_DIR}/qt_keys.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/qt_keys.h
    ${CMAKE_CURRENT_SOURCE_DIR}/score_keeper.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/score_keeper.h
    ${CMAKE_CURRENT_SOURCE_DIR}/window_host.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window_host.h
)
set_target_properties(marshdash_session PROPERTIES AUTOMOC ON)
marshdash_headers(marshdash_session OWN)
target_link_libraries(marshdash_session PUBLIC
    Qt6::Gui marshdash_game marshdash_terminal marshdash_settings marshdash_sign_settings marshdash_sound)

add_library(marshdash_window STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/about.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/about.h
    ${CMAKE_CURRENT_SOURCE_DIR}/display.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/display.h
    ${CMAKE_CURRENT_SOURCE_DIR}/font.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/font.h
    ${CMAKE_CURRENT_SOURCE_DIR}/forced_close.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/forced_close.h
    ${CMAKE_CURRENT_SOURCE_DIR}/gamepad.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/gamepad.h
    ${CMAKE_CURRENT_SOURCE_DIR}/high_scores_dialog.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/high_scores_dialog.h
    ${CMAKE_CURRENT_SOURCE_DIR}/how_to_play.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/how_to_play.h
    ${CMAKE_CURRENT_SOURCE_DIR}/key_guide.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/key_guide.h
    ${CMAKE_CURRENT_SOURCE_DIR}/keys_dialog.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/keys_dialog.h
    ${CMAKE_CURRENT_SOURCE_DIR}/main_frame.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/main_frame.h
    ${CMAKE_CURRENT_SOURCE_DIR}/main_menus.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/main_menus.h
    ${CMAKE_CURRENT_SOURCE_DIR}/name_dialog.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/name_dialog.h
    ${CMAKE_CURRENT_SOURCE_DIR}/game_options.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/game_options.h
    ${CMAKE_CURRENT_SOURCE_DIR}/playfield.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/playfield.h
    ${CMAKE_CURRENT_SOURCE_DIR}/pointer_hider.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/pointer_hider.h
    ${CMAKE_CURRENT_SOURCE_DIR}/sign_state.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/single_instance.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/single_instance.h
    ${CMAKE_CURRENT_SOURCE_DIR}/sign_state.h
    ${CMAKE_CURRENT_SOURCE_DIR}/signs_dialog.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/signs_dialog.h
    ${CMAKE_CURRENT_SOURCE_DIR}/status_bar.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/status_bar.h
    ${CMAKE_CURRENT_SOURCE_DIR}/stop_signals.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/stop_signals.h
    ${CMAKE_CURRENT_SOURCE_DIR}/test_pattern.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/test_pattern.h
    ${CMAKE_CURRENT_SOURCE_DIR}/unix_address.h
    ${CMAKE_CURRENT_SOURCE_DIR}/window_view.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/window_view.h
)
set_target_properties(marshdash_window PROPERTIES AUTOMOC ON)
marshdash_headers(marshdash_window OWN)
target_link_libraries(marshdash_window PUBLIC
    Qt6::Widgets marshdash_session marshdash_cli marshdash_game marshdash_terminal marshdash_settings marshdash_sign_settings marshdash_sound marshdash_icon marshdash_glyphs
    PRIVATE PkgConfig::XCB marshdash_cp437 SDL2::SDL2)

add_executable(marshdash ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(marshdash PRIVATE marshdash_window)
