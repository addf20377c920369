// The vdds subsystem's first files land here.
