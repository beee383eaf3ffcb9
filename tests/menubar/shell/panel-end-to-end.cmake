# The tray panel driven as a person drives it: the real program with --demo in a fresh home under an X
# session, its tray icon clicked, the panel closed by Escape and by a click outside, three times each;
# on the session's own screen, on a 1366 by 768 laptop screen, and at a device pixel ratio of 2.
# The script's exit status is the verdict.
set(tessel_panel_e2e "${CMAKE_CURRENT_LIST_DIR}/panel-end-to-end")
foreach(variant IN ITEMS desktop laptop scale2)
  set(env ${TESSEL_TRAY_READY_ENV})
  if(variant STREQUAL "laptop")
    list(APPEND env "TESSEL_X_SCREEN=1366x768x24")
  elseif(variant STREQUAL "scale2")
    list(APPEND env "QT_SCALE_FACTOR=2")
  endif()
  tessel_add_test(gui_PanelEndToEnd_${variant}
    "${TESSEL_X_SESSION}" "${tessel_panel_e2e}" "$<TARGET_FILE:tessel-calendar>")
  set_tests_properties(gui_PanelEndToEnd_${variant} PROPERTIES LABELS "gui" TIMEOUT 180 ENVIRONMENT "${env}")
  tessel_x_session_test(gui_PanelEndToEnd_${variant})
endforeach()
