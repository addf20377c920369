#!/usr/bin/env bash
# One-time move from the layout of earlier ./run.sh versions, which ran the program from
# <build>/program with its data folder in <build>/, to the installed program folder.
#   tools/alte_daten.sh <old build folder> <install prefix>
# The old program folder's pointer file (set by "Extras" > "Netzwerkinstallation") may lead to
# a data folder elsewhere, shared with other workstations: then the installed program gets that
# pointer and keeps using that folder, and no local data are copied. Otherwise data kept in
# <build>/Morvask_Patientendaten are copied once; the old folders stay as they are.
set -euo pipefail
alt_build=$1
ziel=$2
alt_daten=$alt_build/Morvask_Patientendaten
alt_zeiger=$alt_build/program/dbpfad.ini
neu_zeiger=$ziel/program/dbpfad.ini

# Done before: the installed program has a data folder or a pointer of its own.
if [ -e "$ziel/Morvask_Patientendaten" ] || [ -e "$neu_zeiger" ]; then
  exit 0
fi

# The folder a pointer file names, read as the program reads it: one quoted value (else up
# to a comma or the line end), Windows-1252.
zeigerwert() {
  local zeile wert
  zeile=$(head -n 1 "$1" | iconv -f CP1252 -t UTF-8 | tr -d '\r')
  zeile=${zeile#"${zeile%%[![:blank:]]*}"}
  if [ "${zeile:0:1}" = '"' ]; then
    wert=${zeile:1}
    wert=${wert%%\"*}
  else
    wert=${zeile%%,*}
    wert=${wert%"${wert##*[![:blank:]]}"}
  fi
  printf '%s' "$wert"
}

if [ -f "$alt_zeiger" ]; then
  wert=$(zeigerwert "$alt_zeiger")
  if [ -n "$wert" ]; then
    # The program's data folder is Morvask_Patientendaten in the parent of the named folder.
    ordner=${wert%/}
    daten=$(dirname -- "${ordner:-/}")/Morvask_Patientendaten
    if [ "$(realpath -m -- "$daten")" != "$(realpath -m -- "$alt_daten")" ]; then
      mkdir -p -- "$ziel/program"
      cp -- "$alt_zeiger" "$neu_zeiger"
      echo "The installed program keeps using the data folder $daten named in $alt_zeiger;" \
        "no local data were copied." >&2
      exit 0
    fi
  fi
fi

if [ -f "$alt_daten/person.fct" ]; then
  cp -a -- "$alt_daten" "$ziel/"
  echo "Copied the patient data from $alt_daten to $ziel/Morvask_Patientendaten." >&2
fi
