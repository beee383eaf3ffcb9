# The tray host's late announcement and the click that comes with it: gui_TrayIconDocked clicks the
# docked tray icon at the moment its tray announces itself again.
if(TARGET tessel-tray-announce)
  tessel_test_depends(gui_TrayIconDocked tessel-tray-announce)
  tessel_test_definitions(gui_TrayIconDocked TESSEL_TRAY_ANNOUNCE="$<TARGET_FILE:tessel-tray-announce>")
endif()
