// Placeholder until the lock file lands: nobody ever holds the lock.
#include "datastore/semaphore.h"

bool semaphore_gesetzt = false;

bool semaphore_belegt() { return false; }
bool setze_semaphore() { return false; }
bool loesche_semaphore(bool&) { return true; }
bool loesche_semaphore() { return true; }
