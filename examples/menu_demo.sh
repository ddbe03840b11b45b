#!/bin/sh
# A main menu for a shell script: korvel shows it over the screen, puts the
# screen back (/r), and its exit status is the number of the picked line.
# KORVEL may name the program when it is not on the PATH.
korvel=${KORVEL:-korvel}

"$korvel" 10 5 backup restore status quit /tmain /r
choice=$?
case $choice in
  1) echo "BACKUP picked: the backup would run now." ;;
  2) echo "RESTORE picked: the restore would run now." ;;
  3) echo "STATUS picked: all is well." ;;
  4) echo "QUIT picked." ;;
  0) echo "Nothing picked (Esc)." ;;
  *) echo "korvel failed with status $choice." >&2; exit 1 ;;
esac
