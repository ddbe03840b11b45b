# Top-level driver: CMake does the building, one build tree per machine.
#   build/       the host: korvel and tamsel for POSIX terminals, the tests
#   build/dos/   KORVEL.COM and TAMSEL.COM
#   build/win/   korvel.exe and tamsel.exe
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# The settings of each build tree, defined here alone: tools/test-all reads
# them with `make -s print-NAME`.
TEST_FLAGS = -DWARNINGS_AS_ERRORS=ON
DOS_CONFIG = -DKT_MACHINE=dos
WIN_CONFIG = -DKT_MACHINE=windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
SANITIZED_CONFIG = -DKT_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo
FUZZ_CONFIG = -DKT_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ $(SANITIZED_CONFIG)

.PHONY: all dos win test torture fuzz deps demo install deb dist bench bench-dos clean
PREFIX ?= /usr/local

all:
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

dos:
	@[ -f $(BUILD)/dos/CMakeCache.txt ] || cmake -S . -B $(BUILD)/dos $(DOS_CONFIG) $(CMAKE_FLAGS)
	cmake --build $(BUILD)/dos -j $(JOBS)

win:
	@[ -f $(BUILD)/win/CMakeCache.txt ] || cmake -S . -B $(BUILD)/win $(WIN_CONFIG) $(CMAKE_FLAGS)
	cmake --build $(BUILD)/win -j $(JOBS)

# Installs what is missing, builds every machine with warnings as errors, runs
# every suite, then the unit and terminal suites on a sanitized build, and
# replays every fuzz target's corpus with a fixed seed; the same work every
# run. Prints the time of each stage at the end (tools/test-all).
test:
	tools/test-all $(BUILD) $(JOBS)

# korvel beside dialog, whiptail and a process that only prints, tamsel beside
# sleep, on pseudo-terminals: one table of figures and the goals, in a few
# minutes (BENCH_QUICK=1: fewer runs, shorter waits).
bench:
	tools/install-deps build bench
	@$(MAKE) --no-print-directory all
	python3 bench/terminal_bench.py $(BUILD)/bin

# The .COM sizes, the memory TAMSEL keeps while its command runs and, under
# DOSBox, a full-screen save and restore against 2000 retrace waits.
bench-dos: dos
	bench/dos_figures.sh $(BUILD)/dos

# A long torture run of the terminal machine (`make test` runs a short one
# with a fixed seed): CASES randomised cases from SEED (the clock's when not
# given; the run prints it, so that a failure can be repeated).
CASES ?= 200
torture: all
	tools/install-deps test
	bash tests/terminal/torture.sh $(BUILD)/bin $(CASES) $(SEED)

# The fuzz targets of tests/fuzz (clang's libFuzzer with the sanitizers), in
# their own build tree: FUZZ_SECONDS each of exploring from the committed
# corpus; new inputs go to $(BUILD)/fuzz/fuzz-scratch, findings to
# $(BUILD)/fuzz/fuzz-findings. `make test` only replays (FUZZ_SECONDS=replay).
FUZZ_SECONDS ?= 300
fuzz:
	tools/install-deps fuzz
	cmake -S . -B $(BUILD)/fuzz $(FUZZ_CONFIG) $(TEST_FLAGS)
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	tests/fuzz/run.sh $(BUILD)/fuzz $(FUZZ_SECONDS)

deps:
	tools/install-deps all

demo:
	tools/install-deps build
	$(MAKE) all
	examples/demo

# The programs, stripped, and their manual pages under PREFIX.
install: all
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# The same as a Debian package: $(BUILD)/packages/korvel-tamsel_VERSION_ARCH.deb.
deb: all
	tools/install-deps package
	cd $(BUILD) && cpack -G DEB

# The MS-DOS and Windows programs in one zip, with a text file for each
# platform: $(BUILD)/packages/korvel-tamsel-VERSION-dos-windows.zip.
dist:
	tools/install-deps package
	@$(MAKE) --no-print-directory dos || { echo "dist: the MS-DOS build failed (make dos): see above" >&2; exit 1; }
	@$(MAKE) --no-print-directory win || { echo "dist: the Windows build failed (make win): see above" >&2; exit 1; }
	tools/make-dist $(BUILD)

clean:
	rm -rf $(BUILD)

print-%:
	@echo '$($*)'
