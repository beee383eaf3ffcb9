# The sidebar's column is checked on screens up to 1920 by 1080, which at twice the scale is the
# shortest column the wide layout shows: the session's display is that large.
if(TEST gui_SidebarColumnFits)
  set_property(TEST gui_SidebarColumnFits APPEND PROPERTY ENVIRONMENT "TESSEL_X_SCREEN=1920x1080x24")
endif()
