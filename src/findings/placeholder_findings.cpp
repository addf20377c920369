// The findings subsystem's first files land here.
