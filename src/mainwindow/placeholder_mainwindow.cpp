// The mainwindow subsystem's first files land here.
