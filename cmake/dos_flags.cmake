# The 16-bit real-mode compile of the core, defined once: the .COM build and
# the host's freestanding check of the core both use it. The host's g++ makes
# 16-bit code (it needs a 386); there is no C++ runtime, no libgcc and no C
# library behind it. For small code in the 64 KB segment (every 32-bit
# operation and address there costs a prefix byte): -Oz, arguments in
# registers (-mregparm=3), the called function pops the others (-mrtd),
# small structures come back in registers (-freg-struct-return: no library
# expects the System V way), and the stack keeps 4-byte alignment.
# No floating-point instruction (a 386 may have no coprocessor): with
# -mgeneral-regs-only any floating point becomes a call into a runtime that
# is not there, and the build fails.
set(KT_DOS_COMPILE_FLAGS
  -m16 -march=i386 -mgeneral-regs-only -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector -Oz -freg-struct-return -mrtd
  -mregparm=3 -mpreferred-stack-boundary=2 -fomit-frame-pointer
  -ffunction-sections -fdata-sections)

# The symbols a freestanding object may leave to the program that links it:
# the memory routines g++ may call on its own.
set(KT_DOS_RUNTIME_SYMBOLS memcpy memset memmove memcmp)

# kt_dos_objects(NAME SOURCES...): an object library of SOURCES compiled for 16-bit DOS.
function(kt_dos_objects name)
  add_library(${name} OBJECT ${ARGN})
  # -fno-sanitize=all: a sanitized host build compiles the core's 16-bit objects plainly.
  target_compile_options(${name} PRIVATE ${KT_DOS_COMPILE_FLAGS} -fno-sanitize=all)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
