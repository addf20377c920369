/*
 * Defines the global data-folder path that the rest of the program reads.
 */
#include "datastore/dbpfad.h"

QString dbpfad;
