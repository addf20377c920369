#pragma once
// The lock file "sem.fct" in the data folder: the copy that holds it open may write.

// True while this copy holds the lock file.
extern bool semaphore_gesetzt;

// Whether anybody (this copy included) holds the lock. Reports nothing.
bool semaphore_belegt();
// Takes the lock when nobody holds it; true when this copy holds it afterwards.
bool setze_semaphore();
// Releases this copy's lock; the file stays.
bool loesche_semaphore(bool& unbenutzt);
bool loesche_semaphore();
