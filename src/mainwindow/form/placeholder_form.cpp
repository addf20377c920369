// The form subsystem's first files land here.
