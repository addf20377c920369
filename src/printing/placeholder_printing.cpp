// The printing subsystem's first files land here.
