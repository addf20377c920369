/*
 * Defines the single INI object that the VDDS import and registration code share.
 */
#include "vdds/vdds_ini.h"

cIniFile vdds_ini;
