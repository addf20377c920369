#!/usr/bin/env bash
# Prints the two folders a practice backs up, one a line, as the installed program finds them:
# its data folder (the one its pointer file dbpfad.ini leads to, else the one beside the program
# folder) and its settings folder.
#   tools/ordner.sh [program folder]
# Without an argument: the program folder ./run.sh installs in the same environment,
# $TRELVANO_HOME/program, else $XDG_DATA_HOME/trelvano/program, else
# ~/.local/share/trelvano/program. Prints nothing and fails when the data folder is not there
# or not reachable, so that no backup is taken of the wrong folder.
set -euo pipefail
. "$(dirname -- "$0")/zeiger.sh"
programm=${1:-${TRELVANO_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/trelvano}/program}
programm=$(realpath -m -s -- "$programm")
zeiger=$programm/dbpfad.ini

if [ -e "$zeiger" ]; then
  if ! zeiger_lesen "$zeiger" || [ -z "$zeiger_wert" ]; then
    echo "The pointer file $zeiger ${zeiger_fehler:-is empty}: it names no data folder." >&2
    exit 1
  fi
  ordner=$(zeiger_ordner "$zeiger_wert" "$programm")
  if ! hat_tabellen "$ordner"; then
    echo "The folder $ordner that $zeiger names holds no patient tables" \
      "(a network drive that is not connected?)." >&2
    exit 1
  fi
  daten=$(zeiger_datenordner "$ordner")
else
  daten=$(dirname -- "$programm")/Morvask_Patientendaten
fi
if [ ! -d "$daten" ]; then
  echo "There is no data folder $daten (has the program in $programm been started?)." >&2
  exit 1
fi

# The settings store's folder: Morvask in $XDG_CONFIG_HOME when that is set, else in ~/.config.
konfig=${XDG_CONFIG_HOME:-$HOME/.config}
printf '%s\n' "$daten" "${konfig%/}/Morvask"
