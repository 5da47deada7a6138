# Front doors: `make run` builds the editor alone and starts it on the demo game
# directory, `make test` builds everything and runs every test. Both install what is
# missing: `make run` only the packages the build needs, `make test` the test ones too.
BUILD        ?= build
SAN_BUILD    ?= build-sanitize
BENCH_BUILD  ?= build-bench
FUZZ_BUILD   ?= build-fuzz
RELEASE_BUILD ?= build-release
WIN_BUILD    ?= build-win
FUZZ_SECONDS ?= 60
PREFIX       ?= /usr/local
DESTDIR      ?=
JOBS         ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR    := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
CONFIGURE    := cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps deps-build deps-test deps-package editor build run test test-sanitize bench fuzz \
        release install deb deb-check windows windows-zip test-windows bench-windows deps-windows format clean

all: build

deps:
	@tools/install-deps

deps-build:
	@tools/install-deps build

deps-test:
	@tools/install-deps build test terminals

deps-package:
	@tools/install-deps build package

deps-windows:
	@tools/install-deps windows

# The editor alone. A tree configured by `make run` first has no tests or benchmarks;
# `make test` turns them on in the same tree.
editor: deps-build
	@test -f $(BUILD)/CMakeCache.txt || $(CONFIGURE) -DZARQUEL_TESTS=OFF -DZARQUEL_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target zarquel

build: deps-test
	@grep -qs '^ZARQUEL_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt && \
	 grep -qs '^ZARQUEL_BENCH:BOOL=ON' $(BUILD)/CMakeCache.txt || \
	 $(CONFIGURE) -DZARQUEL_TESTS=ON -DZARQUEL_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

# The editor ends with 1 after a normal run and 0 when it could not load the file.
run: editor
	@test -d $(BUILD)/demo || cp -r demo $(BUILD)/demo
	cd $(BUILD)/demo && { ../zarquel; test $$? -eq 1; }

# The release build that is installed and packed: optimised, without tests or
# benchmarks, in a tree of its own so that it never mixes with the debugging build.
release: deps-build
	cmake -S . -B $(RELEASE_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
	      -DZARQUEL_TESTS=OFF -DZARQUEL_BENCH=OFF
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target zarquel zarquel_docs

# The program (stripped), its manual page, the bash and zsh completions, copyright and
# changelog under $(DESTDIR)$(PREFIX), by CMake's install rules.
install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD) --prefix "$(PREFIX)" --strip

# A Debian package of the release build, in $(RELEASE_BUILD)/.
deb: deps-package release
	cd $(RELEASE_BUILD) && cpack -G DEB

# The package as lintian sees it: no error, no warning.
deb-check: deb
	lintian --fail-on error,warning $(RELEASE_BUILD)/zarquel_*.deb

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(SAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(SAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	      -DZARQUEL_SANITIZE=ON -DZARQUEL_WERROR=ON -DZARQUEL_BENCH=OFF

test-sanitize: deps-test $(SAN_BUILD)/CMakeCache.txt
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

$(BENCH_BUILD)/CMakeCache.txt:
	cmake -S . -B $(BENCH_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DZARQUEL_TESTS=ON

bench: deps-test $(BENCH_BUILD)/CMakeCache.txt
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done
	@if [ -x bench/terminal_bench.py ]; then python3 bench/terminal_bench.py --build $(BENCH_BUILD); fi

$(FUZZ_BUILD)/CMakeCache.txt:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DZARQUEL_FUZZ=ON -DZARQUEL_TESTS=OFF -DZARQUEL_BENCH=OFF

fuzz: deps-test $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@if [ -x fuzz/run-all ]; then fuzz/run-all $(FUZZ_BUILD) $(FUZZ_SECONDS); fi

# Windows 10 and 11: one static zarquel.exe, cross-built with mingw-w64, needing nothing
# beside it. The tests of that build (under Wine) compare it with the Linux build, so
# `make test-windows` builds that too.
$(WIN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(WIN_BUILD) $(GENERATOR) -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake \
	      -DCMAKE_BUILD_TYPE=Release -DZARQUEL_BENCH=OFF -DZARQUEL_LINUX_BUILD=$(abspath $(BUILD))

windows: deps-windows $(WIN_BUILD)/CMakeCache.txt
	cmake --build $(WIN_BUILD) -j $(JOBS) --target zarquel

# The program with the README and the manual as Windows text files, in $(WIN_BUILD)/.
windows-zip: windows
	cmake --build $(WIN_BUILD) -j $(JOBS) --target zarquel_zip

# Under Wine, in a prefix of the build tree's own and with one Wine server for the run,
# ended after: the unit tests that need no POSIX helper, the commands beside the Linux
# build's, and the editor in Wine's console.
test-windows: deps-windows build $(WIN_BUILD)/CMakeCache.txt
	cmake --build $(WIN_BUILD) -j $(JOBS)
	tools/wine-session $(WIN_BUILD)/wine ctest --test-dir $(WIN_BUILD) --output-on-failure -j $(JOBS)

# The Windows build beside the Linux build, both Release (the Linux one the benchmarks'
# tree): the commands' times and a key to its frame.
bench-windows: deps-test deps-windows $(BENCH_BUILD)/CMakeCache.txt $(WIN_BUILD)/CMakeCache.txt
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target zarquel gen_magicdef
	cmake --build $(WIN_BUILD) -j $(JOBS)
	tools/wine-session $(WIN_BUILD)/wine python3 bench/windows_bench.py \
	  --linux-build $(BENCH_BUILD) --win-build $(WIN_BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD) $(WIN_BUILD)
