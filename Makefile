# Top-level driver: CMake does the building, one build tree per machine.
#   build/       the host: korvel and tamsel for POSIX terminals, the tests
#   build/dos/   KORVEL.COM and TAMSEL.COM
#   build/win/   korvel.exe and tamsel.exe
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
TEST_FLAGS = -DWARNINGS_AS_ERRORS=ON

.PHONY: all dos win test torture deps demo install clean
PREFIX ?= /usr/local

all:
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

dos:
	@[ -f $(BUILD)/dos/CMakeCache.txt ] || cmake -S . -B $(BUILD)/dos -DKT_MACHINE=dos $(CMAKE_FLAGS)
	cmake --build $(BUILD)/dos -j $(JOBS)

win:
	@[ -f $(BUILD)/win/CMakeCache.txt ] || \
	  cmake -S . -B $(BUILD)/win -DKT_MACHINE=windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake $(CMAKE_FLAGS)
	cmake --build $(BUILD)/win -j $(JOBS)

# Installs what is missing, builds every machine with warnings as errors, runs every suite.
test:
	tools/install-deps all
	cmake -S . -B $(BUILD) $(TEST_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# A long torture run of the terminal machine (`make test` runs a short one):
# CASES randomised cases; SEED repeats a run.
CASES ?= 200
torture: all
	tools/install-deps test
	bash tests/terminal/torture.sh $(BUILD)/bin $(CASES) $(SEED)

deps:
	tools/install-deps all

demo:
	tools/install-deps build
	$(MAKE) all
	examples/demo

# The programs, stripped, and their manual pages under PREFIX.
install: all
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

clean:
	rm -rf $(BUILD)
