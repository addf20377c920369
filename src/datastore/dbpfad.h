#pragma once
#include <QString>

// The data folder, ending with "/".
extern QString dbpfad;
