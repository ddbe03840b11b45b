# Top-level driver: CMake does the building, one build tree per machine.
#   build/       the host: korvel and tamsel for POSIX terminals, the tests
#   build/dos/   KORVEL.COM and TAMSEL.COM
#   build/win/   korvel.exe and tamsel.exe
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
TEST_FLAGS = -DWARNINGS_AS_ERRORS=ON

.PHONY: all dos win test deps demo clean

all:
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

dos:
	@[ -f $(BUILD)/dos/CMakeCache.txt ] || cmake -S . -B $(BUILD)/dos -DKT_MACHINE=dos $(CMAKE_FLAGS)
	cmake --build $(BUILD)/dos -j $(JOBS)

WIN_CONFIG = -DKT_MACHINE=windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake

win:
	@[ -f $(BUILD)/win/CMakeCache.txt ] || cmake -S . -B $(BUILD)/win $(WIN_CONFIG) $(CMAKE_FLAGS)
	cmake --build $(BUILD)/win -j $(JOBS)

# Installs what is missing, builds every machine with warnings as errors, runs
# every suite (the wine suite runs the .exe files of $(BUILD)/win).
test:
	tools/install-deps all
	cmake -S . -B $(BUILD) $(TEST_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cmake -S . -B $(BUILD)/win $(WIN_CONFIG) $(TEST_FLAGS) $(CMAKE_FLAGS)
	$(MAKE) win
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

deps:
	tools/install-deps all

demo:
	tools/install-deps build
	$(MAKE) all
	examples/demo

clean:
	rm -rf $(BUILD)
