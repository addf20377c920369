#pragma once
#include "support/cIniFile.h"

// The VDDS interface's one INI object: the patient file handed over on the command line and
// the registration file. Path, section and key stay set between calls; tests reset it with
// vdds_ini = cIniFile().
extern cIniFile vdds_ini;
