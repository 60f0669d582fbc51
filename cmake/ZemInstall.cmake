# `cmake --install`: the program in bin, its libraries with the files they look for beside them
# (language files, settings key, run-time data, the user guide) in lib/zem, and the desktop
# entry and icon in share.
include(GNUInstallDirs)
set(ZEM_INSTALL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/zem)

set_target_properties(zemhost PROPERTIES INSTALL_RPATH "$ORIGIN/../${ZEM_INSTALL_MODULE_DIR}")
set_target_properties(ZemWinForms_18_ KyObjects kycore PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS zemhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ZemWinForms_18_ KyObjects kycore
  LIBRARY DESTINATION ${ZEM_INSTALL_MODULE_DIR} NAMELINK_SKIP)
install(DIRECTORY ${ZEM_DATA_OUTPUT_DIR}/data/ DESTINATION ${ZEM_INSTALL_MODULE_DIR}/data)
file(GLOB ZEM_INSTALL_MODULE_FILES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/data/KyWinFormsStrings_*.xml
  ${PROJECT_SOURCE_DIR}/data/ZemRegKey.txt)
install(FILES ${ZEM_INSTALL_MODULE_FILES} DESTINATION ${ZEM_INSTALL_MODULE_DIR})
install(DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/help/ DESTINATION ${ZEM_INSTALL_MODULE_DIR}/help)
install(FILES ${PROJECT_SOURCE_DIR}/apps/zemhost/desktop/zemhost.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/apps/zemhost/desktop/zemhost.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
