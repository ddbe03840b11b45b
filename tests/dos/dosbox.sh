# Headless DOSBox for the dos suite and benchmark (sourced).

# dos_lines: text with CR LF line ends, as batch files want them.
dos_lines() { sed 's/$/\r/'; }

# dosbox_run DRIVE MACHINE: runs DRIVE/RUN.BAT in one DOSBox start, DRIVE
# mounted as C:, on MACHINE (svga_s3 for a colour adapter, hercules for the
# monochrome one), as fast as the host allows, with conventional memory only
# (no upper memory blocks); gives up after 120 s. DOSBox's own exit status
# is always 0: the batch file writes its results to files.
dosbox_run() {
  local conf
  conf=$(mktemp)
  cat >"$conf" <<END
[sdl]
output=surface
[dosbox]
machine=$2
memsize=4
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[dos]
umb=false
[autoexec]
mount c "$1"
c:
call RUN.BAT
exit
END
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf "$conf" -exit >/dev/null 2>&1 || true
  rm -f "$conf"
}
