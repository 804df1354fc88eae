# Where `make install` and the package put things, after Debian's games
# layout: the programs in games/, their data in share/games/marshdash/.
include(GNUInstallDirs)
set(MARSHDASH_INSTALL_BINDIR games)
set(MARSHDASH_INSTALL_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/games/marshdash)
# The game finds its data from its own folder, so a moved prefix still works.
file(RELATIVE_PATH MARSHDASH_DATA_FROM_PROGRAM
    /prefix/${MARSHDASH_INSTALL_BINDIR} /prefix/${MARSHDASH_INSTALL_DATADIR})
