@ECHO OFF
REM A main menu for a batch file: KORVEL shows it over the screen, puts the
REM screen back (/R), and ERRORLEVEL is the number of the picked line.
REM IF ERRORLEVEL n holds for n and every higher status: test the highest first.
KORVEL 10 5 BACKUP RESTORE STATUS QUIT /TMAIN /R
IF ERRORLEVEL 4 GOTO QUIT
IF ERRORLEVEL 3 GOTO STATUS
IF ERRORLEVEL 2 GOTO RESTORE
IF ERRORLEVEL 1 GOTO BACKUP
ECHO Nothing picked (Esc).
GOTO END
:BACKUP
ECHO BACKUP picked: the backup would run now.
GOTO END
:RESTORE
ECHO RESTORE picked: the restore would run now.
GOTO END
:STATUS
ECHO STATUS picked: all is well.
GOTO END
:QUIT
ECHO QUIT picked.
:END
