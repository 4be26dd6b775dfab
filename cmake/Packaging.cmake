# The Debian package: `cpack -G DEB` in the build folder (scripts/package does it all).
# Its dependencies come from the libraries the programs link (dpkg-shlibdeps), so RtMidi,
# JACK and ALSA are named with the versions this machine built against.
set(CPACK_PACKAGE_NAME kovex)
set(CPACK_PACKAGE_VENDOR "Kovex")
set(CPACK_PACKAGE_CONTACT "Kovex maintainers <maintainers@kovex.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time MIDI programs for live computer music")
set(CPACK_PACKAGE_DESCRIPTION
    "kovex conducts a piece in one command, starting the whole rig; conductor plays prepared\
 scores whose tempo follows a Radio Baton; rillando answers every\
 key struck on a synthesizer with a sweep of notes; batonsim simulates the baton; scorec writes\
 scores; midiview shows MIDI messages; tempoplot draws recorded performances; recurrence prints a\
 nonlinear recurrence.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# kovex starts the rig in tmux panes and plays FluidSynth with a General MIDI SoundFont; the
# programs work without them, so they are recommended, not required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "tmux, fluidsynth, musescore-general-soundfont | timgm6mb-soundfont")
# /usr/share/doc/kovex: the copyright and the README, the performer's guide.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/copyright ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
include(CPack)
