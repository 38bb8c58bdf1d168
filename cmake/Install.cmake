# Installation: `cmake --install build [--prefix PREFIX]`.
#
#   PREFIX/lib/morvane/morvane              the program
#   PREFIX/lib/morvane/kadu.sdb             its catalogue, found beside the real executable
#   PREFIX/lib/morvane/morvane-catalogue    the catalogue tool
#   PREFIX/bin/morvane                      -> ../lib/morvane/morvane
#   PREFIX/bin/morvane-catalogue            -> ../lib/morvane/morvane-catalogue
#   PREFIX/share/applications/org.example.morvane.desktop
#   PREFIX/share/metainfo/org.example.morvane.metainfo.xml
#   PREFIX/share/icons/hicolor/SIZExSIZE/apps/morvane.png, scalable/apps/morvane.svg
#   PREFIX/share/man/man1/morvane.1, morvane-catalogue.1
#   PREFIX/share/doc/morvane/copyright, NOTICE
#
# The program's folder holds everything it reads at run time, so the tree can
# be moved as a whole: the links in bin/ are relative. The catalogue is only
# ever read, so a tree the user cannot write to works as it is. The desktop
# entry, its AppStream metadata (both named after the application's id), the
# icons and the program's manual page come with the program; the copyright
# file names the licence of the programs and of every source of the catalogue.
include(GNUInstallDirs)

set(MORVANE_INSTALL_APPDIR "lib/morvane" CACHE STRING
    "The program's own folder, relative to the prefix: program, catalogue and tool")
set(MORVANE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/morvane")
# The application's id: the maker's web address reversed.
set(MORVANE_APP_ID "org.example.morvane")

# The metadata names the maker's web address and the author, as XML text.
string(REPLACE "&" "&amp;" MORVANE_XML_AUTHOR_NAME "${MORVANE_AUTHOR_NAME}")
string(REPLACE "<" "&lt;" MORVANE_XML_AUTHOR_NAME "${MORVANE_XML_AUTHOR_NAME}")
string(REPLACE ">" "&gt;" MORVANE_XML_AUTHOR_NAME "${MORVANE_XML_AUTHOR_NAME}")
configure_file("${CMAKE_SOURCE_DIR}/resources/desktop/${MORVANE_APP_ID}.metainfo.xml.in"
               "${CMAKE_BINARY_DIR}/generated/${MORVANE_APP_ID}.metainfo.xml" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/resources/package/copyright.in"
               "${CMAKE_BINARY_DIR}/generated/copyright" @ONLY)

# A relative symbolic link BINDIR/name -> APPDIR/name, made at install time so
# that a --prefix or DESTDIR given then is honoured.
function(morvane_install_link name)
  set(code [=[
    set(folder "@CMAKE_INSTALL_BINDIR@")
    set(target "@MORVANE_INSTALL_APPDIR@/@name@")
    cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)
    cmake_path(ABSOLUTE_PATH target BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)
    file(RELATIVE_PATH relative "${folder}" "${target}")
    set(link "$ENV{DESTDIR}${folder}/@name@")
    message(STATUS "Installing: ${link} -> ${relative}")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${folder}")
    file(REMOVE "${link}")
    file(CREATE_LINK "${relative}" "${link}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
  ]=])
  string(CONFIGURE "${code}" code @ONLY)
  install(CODE "${code}")
endfunction()

if(TARGET morvane)
  install(TARGETS morvane RUNTIME DESTINATION "${MORVANE_INSTALL_APPDIR}")
  morvane_install_link(morvane)
  install(FILES "${CMAKE_SOURCE_DIR}/resources/desktop/${MORVANE_APP_ID}.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${CMAKE_BINARY_DIR}/generated/${MORVANE_APP_ID}.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
  if(TARGET morvane_resources)
    install(DIRECTORY "${MORVANE_ICON_DIR}/hicolor"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons"
            FILES_MATCHING PATTERN "morvane.png" PATTERN "morvane.svg")
  endif()
  install(FILES "${CMAKE_SOURCE_DIR}/doc/morvane.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

if(TARGET morvane_catalogue_db)
  install(FILES "${MORVANE_BIN_DIR}/kadu.sdb" DESTINATION "${MORVANE_INSTALL_APPDIR}")
endif()

if(TARGET morvane-catalogue)
  install(TARGETS morvane-catalogue RUNTIME DESTINATION "${MORVANE_INSTALL_APPDIR}")
  morvane_install_link(morvane-catalogue)
  install(FILES "${CMAKE_SOURCE_DIR}/doc/morvane-catalogue.1"
          DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

install(FILES "${CMAKE_BINARY_DIR}/generated/copyright" DESTINATION "${MORVANE_INSTALL_DOCDIR}")
install(FILES "${CMAKE_SOURCE_DIR}/resources/catalogue/NOTICE"
        DESTINATION "${MORVANE_INSTALL_DOCDIR}" OPTIONAL)
