#!/usr/bin/env bash
# One-time move from the layout of earlier ./run.sh versions, which ran the program from
# <build>/program with its data folder in <build>/, to the installed program folder.
#   tools/alte_daten.sh <old build folder> <install prefix>
# The old program folder's pointer file (set by "Extras" > "Netzwerkinstallation") may lead to
# a data folder elsewhere, shared with other workstations: then the installed program gets that
# pointer and keeps using that folder, and no local data are copied. Otherwise data kept in
# <build>/Morvask_Patientendaten are copied once; the old folders stay as they are. A pointer
# or a copy that cannot be written whole is told, leaves nothing behind and is made again at
# the next run.
set -euo pipefail
. "$(dirname -- "$0")/zeiger.sh"
alt_build=$1
ziel=$2
alt_daten=$alt_build/Morvask_Patientendaten
alt_zeiger=$alt_build/program/dbpfad.ini
neu_zeiger=$ziel/program/dbpfad.ini

nicht_gestartet() {
  echo "$* Nothing was moved and the program was not started." >&2
  exit 1
}

# Two runs at once (two terminals, say) take turns; the second finds the move made.
mkdir -p -- "$ziel"
exec 9<"$ziel"
flock 9

# Done before: the installed program has a data folder or a pointer of its own. An empty
# pointer names nothing: earlier versions of this script left one when its copy was cut short.
if [ -e "$ziel/Morvask_Patientendaten" ] || [ -s "$neu_zeiger" ]; then
  exit 0
fi

# Writes the installed pointer under another name and renames it into place when whole, so
# that a full disk or an interrupted run leaves no pointer that names nothing.
zeiger_einsetzen() {
  local teil=""
  rm -f -- "$ziel"/program/.dbpfad.ini.??????  # of an interrupted run
  if ! { mkdir -p -- "$ziel/program" &&
         teil=$(mktemp -- "$ziel/program/.dbpfad.ini.XXXXXX") &&
         "$@" >"$teil" && chmod --reference="$alt_zeiger" -- "$teil" && sync -- "$teil" &&
         mv -fT -- "$teil" "$neu_zeiger"; }; then
    [ -z "$teil" ] || rm -f -- "$teil"
    echo "Could not write the pointer file $neu_zeiger (is there enough space?)." \
      "It is carried over again at the next ./run.sh." >&2
    nicht_gestartet
  fi
}

# The folder a relative pointer named, as the pointer's one quoted line.
zeiger_absolut() {
  printf '"%s/"\r\n' "$ordner" | iconv -f UTF-8 -t CP1252
}

if [ -e "$alt_zeiger" ]; then
  if ! zeiger_lesen "$alt_zeiger"; then
    nicht_gestartet "The old pointer file $alt_zeiger $zeiger_fehler, so the data folder it" \
      "names is not known. Correct it (or remove it to have the data in $alt_daten copied)" \
      "and run ./run.sh again."
  fi
  if [ -n "$zeiger_wert" ]; then
    ordner=$(zeiger_ordner "$zeiger_wert" "$alt_build/program")
    daten=$(zeiger_datenordner "$ordner")
    if [ "$(realpath -m -- "$daten")" = "$(realpath -m -- "$alt_daten")" ]; then
      :  # the old build's own data folder: copied below
    elif hat_tabellen "$ordner"; then
      case $zeiger_wert in
        /*) zeiger_einsetzen cat -- "$alt_zeiger" ;;
        # A relative pointer counted from the old program folder: the installed one, in
        # another folder, gets the folder it named.
        *) zeiger_einsetzen zeiger_absolut ;;
      esac
      echo "The installed program keeps using the data folder $daten named in $alt_zeiger;" \
        "no local data were copied." >&2
      exit 0
    elif [ "$(basename -- "$ordner")" = Morvask_Patientendaten ] &&
         [ "$(basename -- "$(dirname -- "$ordner")")" = \
           "$(basename -- "$(realpath -m -- "$alt_build")")" ]; then
      # The old build's own data folder at the place the clone had before it was moved.
      echo "The old pointer file $alt_zeiger names $ordner, which holds no patient tables:" \
        "the data folder of this clone before it was moved. It is not carried over." >&2
    else
      nicht_gestartet "The old pointer file $alt_zeiger names the data folder $ordner, which" \
        "holds no patient tables (a network drive that is not connected?). Connect it and run" \
        "./run.sh again; if that folder is given up, remove $alt_zeiger first (the data in" \
        "$alt_daten are then copied)."
    fi
  fi
fi

if [ -f "$alt_daten/person.fct" ]; then
  neu=$ziel/Morvask_Patientendaten
  # Copied beside the target and renamed into place only when whole: a copy cut short (a full
  # disk, an interrupted run) leaves no data folder, so the next run copies again instead of
  # taking the half copy for done. A half copy of an earlier run is thrown away first (under
  # the lock, so never one that another run is still making).
  halb=$ziel/.Morvask_Patientendaten.teilkopie
  rm -rf -- "$halb"
  if ! { cp -a -- "$alt_daten" "$halb" && sync -f -- "$halb" && mv -T -- "$halb" "$neu"; }; then
    rm -rf -- "$halb"
    echo "Could not copy the patient data from $alt_daten to $neu (is there enough space?)." \
      "Nothing was moved and the old data are unchanged; they are copied again at the next" \
      "./run.sh. The program was not started." >&2
    exit 1
  fi
  echo "Copied the patient data from $alt_daten to $neu." >&2
  # An empty pointer would make every start ask whether to go on with this folder.
  if [ -f "$neu_zeiger" ] && [ ! -s "$neu_zeiger" ]; then
    rm -f -- "$neu_zeiger"
  fi
elif [ -n "${ordner:-}" ]; then
  echo "There are no old data in $alt_daten: the program creates a new data folder." >&2
fi
