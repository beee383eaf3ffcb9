# The portrait layout is checked on a 1366 by 768 laptop screen too, which at twice the scale leaves
# the header, the sign-in card, the month and the agenda 683 by 384 points between them: the same test
# on a session of that size.
if(TEST gui_PortraitFit)
  get_property(tessel_portrait_program GLOBAL PROPERTY TESSEL_TEST_PROGRAM_gui_PortraitFit)
  tessel_add_test(gui_PortraitFit_laptop "${TESSEL_X_SESSION}" "$<TARGET_FILE:${tessel_portrait_program}>"
                  gui_PortraitFit)
  set(tessel_portrait_env ${TESSEL_TRAY_READY_ENV})
  list(APPEND tessel_portrait_env "TESSEL_X_SCREEN=1366x768x24")
  set_tests_properties(gui_PortraitFit_laptop PROPERTIES LABELS "gui" TIMEOUT 300
                       ENVIRONMENT "${tessel_portrait_env}")
  tessel_x_session_test(gui_PortraitFit_laptop)
endif()

# The line at the foot of the calendar window over the portrait layout is checked on that laptop screen.
if(TEST gui_PortraitFootLine)
  set_property(TEST gui_PortraitFootLine APPEND PROPERTY ENVIRONMENT "TESSEL_X_SCREEN=1366x768x24")
endif()
