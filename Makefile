# The two set-up commands: `make run` and `make test`.
BUILD ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: run test deps configure build bench asan fuzz clean install uninstall

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the game, its data archive and what they need: no tests, tools or benchmarks.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target korvath
	$(BUILD)/game/korvath $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite under AddressSanitizer and UBSan, in its own build folder.
asan:
	@$(MAKE) --no-print-directory test BUILD=build-asan BUILD_TYPE=Debug CMAKE_FLAGS=-DKV_SANITIZE=ON

bench:
	@$(MAKE) --no-print-directory build BUILD=build-bench BUILD_TYPE=Release CMAKE_FLAGS=-DKV_BENCH=ON
	@for b in build-bench/bench/kv_bench_*; do [ -x "$$b" ] && "$$b"; done; true

# libFuzzer targets built with clang into build-fuzz, each run FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz:
	@KV_FUZZ_DEPS=1 scripts/install-deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@scripts/fuzz build-fuzz $(FUZZ_SECONDS) $(BUILD)

clean:
	rm -rf build build-asan build-bench build-fuzz

# `make install` (PREFIX, DESTDIR as usual): the program and its archive in
# PREFIX/lib/korvath (it finds its data beside itself), a link in PREFIX/games,
# launcher, icons, manual page and README. `make uninstall` removes exactly these.
PREFIX ?= /usr/local
DESTDIR ?=
KV_LIB = $(DESTDIR)$(PREFIX)/lib/korvath
KV_SHARE = $(DESTDIR)$(PREFIX)/share
KV_ICON_SIZES = 48 128 256

install:
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target korvath kv_desktop_files >/dev/null
	install -d $(KV_LIB) $(DESTDIR)$(PREFIX)/games $(KV_SHARE)/applications $(KV_SHARE)/man/man6 $(KV_SHARE)/doc/korvath
	install -m 755 $(BUILD)/game/korvath $(KV_LIB)/korvath
	install -m 644 $(BUILD)/game/zzzz.saf $(KV_LIB)/zzzz.saf
	ln -sf ../lib/korvath/korvath $(DESTDIR)$(PREFIX)/games/korvath
	sed 's|^Exec=korvath|Exec=$(PREFIX)/games/korvath|' $(BUILD)/desktop/korvath.desktop >$(KV_SHARE)/applications/korvath.desktop
	chmod 644 $(KV_SHARE)/applications/korvath.desktop
	for s in $(KV_ICON_SIZES); do \
	  install -d $(KV_SHARE)/icons/hicolor/$${s}x$${s}/apps && \
	  install -m 644 $(BUILD)/desktop/korvath-$$s.png $(KV_SHARE)/icons/hicolor/$${s}x$${s}/apps/korvath.png || exit 1; \
	done
	install -m 644 $(BUILD)/desktop/korvath.6 $(KV_SHARE)/man/man6/korvath.6
	install -m 644 README.md $(KV_SHARE)/doc/korvath/README.md

uninstall:
	rm -f $(KV_LIB)/korvath $(KV_LIB)/zzzz.saf $(DESTDIR)$(PREFIX)/games/korvath
	rm -f $(KV_SHARE)/applications/korvath.desktop $(KV_SHARE)/man/man6/korvath.6 $(KV_SHARE)/doc/korvath/README.md
	for s in $(KV_ICON_SIZES); do rm -f $(KV_SHARE)/icons/hicolor/$${s}x$${s}/apps/korvath.png; done
	-rmdir $(KV_LIB) $(KV_SHARE)/doc/korvath 2>/dev/null
	@# Folders the installation made and nothing else uses, deepest first.
	-for d in $(foreach s,$(KV_ICON_SIZES),$(KV_SHARE)/icons/hicolor/$(s)x$(s)/apps $(KV_SHARE)/icons/hicolor/$(s)x$(s)) \
	  $(KV_SHARE)/icons/hicolor $(KV_SHARE)/icons $(KV_SHARE)/applications $(KV_SHARE)/man/man6 $(KV_SHARE)/man \
	  $(KV_SHARE)/doc $(KV_SHARE) $(DESTDIR)$(PREFIX)/lib $(DESTDIR)$(PREFIX)/games $(DESTDIR)$(PREFIX); do \
	  rmdir $$d 2>/dev/null; done; true
