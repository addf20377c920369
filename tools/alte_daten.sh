#!/usr/bin/env bash
# One-time move from the layout of earlier ./run.sh versions, which ran the program from
# <build>/program with its data folder in <build>/, to the installed program folder.
#   tools/alte_daten.sh <old build folder> <install prefix>
# The old program folder's pointer file (set by "Extras" > "Netzwerkinstallation") may lead to
# a data folder elsewhere, shared with other workstations: then the installed program gets that
# pointer and keeps using that folder, and no local data are copied. Otherwise data kept in
# <build>/Morvask_Patientendaten are copied once; the old folders stay as they are. A copy that
# fails is told, leaves nothing behind and is made again at the next run.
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
  neu=$ziel/Morvask_Patientendaten
  # Copied beside the target and renamed into place only when whole: a copy cut short (a full
  # disk, an interrupted run) leaves no data folder, so the next run copies again instead of
  # taking the half copy for done. A half copy of an earlier run is thrown away first.
  halb=$ziel/.Morvask_Patientendaten.teilkopie
  rm -rf -- "$halb"
  if ! { mkdir -p -- "$ziel" && cp -a -- "$alt_daten" "$halb" && sync -f -- "$halb" &&
         mv -T -- "$halb" "$neu"; }; then
    rm -rf -- "$halb"
    echo "Could not copy the patient data from $alt_daten to $neu (is there enough space?)." \
      "Nothing was moved and the old data are unchanged; they are copied again at the next" \
      "./run.sh. The program was not started." >&2
    exit 1
  fi
  echo "Copied the patient data from $alt_daten to $neu." >&2
fi
