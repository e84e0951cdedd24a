# KORVEL II: set-up, build, play and test on Debian.
#   make play   install what is missing, build (Release) and start the game
#   make test   install what is missing, build with sanitizers (Debug) and run every test
#   make build  build (Release) only: build/korvel2 with build/KORVEL2.dat beside it
#   make deb    the Debian package build/korvel2_VERSION_ARCH.deb (Release, in build-deb)
#   make coverage  line coverage of the test suite, per source folder
#   make fuzz   fuzz FUZZ_TARGET (default the kordal interpreter) for FUZZ_SECONDS (clang and libFuzzer)
#   make test-slurm  the league's Slurm recipe on a single-node cluster started on this machine
#   make vsix   the VS Code extension of kordal, build/kordal.vsix (npm packages as its lock file pins them)
#   make web    the browser edition into build/web (emscripten, beside the Release build)
#   make serve-web  build it and serve build/web on http://127.0.0.1:$(WEB_PORT)/ for a look

PACKAGES := build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev parallel rsync \
            libgtest-dev libgmock-dev libedit-dev libbenchmark-dev nlohmann-json3-dev neovim unifont xvfb x11-utils openbox \
            clang libclang-rt-14-dev python3 dpkg-dev lintian man-db desktop-file-utils openssh-client openssh-server \
            emscripten nodejs chromium
# The Slurm test's own: the batch system and its authentication.
SLURM_PACKAGES := slurm-wlm munge
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

FUZZ_SECONDS ?= 600

.PHONY: play test build deps editor-deps vsix clean bench fuzz fuzz-build fuzz-check coverage deb package-check test-slurm \
        web serve-web web-build npm-deps playground-deps

WEB_PORT ?= 8031
# emscripten's JavaScript optimizer finds Debian's acorn there.
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs

# The game starts in the project's top directory, so the first player list shows examples/.
play: build
	./build/korvel2

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL2_TESTS=OFF
	cmake --build build -j $(JOBS)

test: deps editor-deps npm-deps
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL2_SANITIZE=ON -DKORVEL2_BENCHMARKS=OFF -DKORVEL2_WEB_TESTS=ON
	cmake --build build-test -j $(JOBS)
	$(MAKE) --no-print-directory web-build WEB_NATIVE=build-test WEB_TREE=build-test-web
	cd build-test && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-check
	$(MAKE) --no-print-directory package-check

# The Debian package, from a Release build of its own (shared libraries, hardened, installed
# below /usr), put into build/.
deb: deps
	cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL2_TESTS=OFF -DKORVEL2_BENCHMARKS=OFF \
	  -DKORVEL2_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr -DKORVEL2_PACKAGE_OUTPUT_DIR=$(CURDIR)/build
	cmake --build build-deb -j $(JOBS)
	mkdir -p build && rm -f build/korvel2_*.deb
	cd build-deb && cpack -G DEB > /dev/null
	@ls build/korvel2_*.deb

# The package unpacked into a scratch root and played from there, its man pages rendered, and
# lintian's verdict on it.
package-check: deb
	tests/package/check_package.sh build/korvel2_*.deb

# The league's Slurm recipe on a real cluster: munged, slurmctld and slurmd started on this
# machine with a configuration of the test's own, stopped when it ends (tools/league/test_slurm.sh).
test-slurm:
	$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(SLURM_PACKAGES)"
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL2_SANITIZE=ON -DKORVEL2_BENCHMARKS=OFF
	cmake --build build-test -j $(JOBS) --target korvel2_league
	tools/league/test_slurm.sh build-test/korvel2_league

# Line coverage of the test suite (gcc --coverage, Debug, in build-coverage), printed per folder.
coverage: deps
	cmake -S . -B build-coverage -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEL2_COVERAGE=ON -DKORVEL2_BENCHMARKS=OFF
	cmake --build build-coverage -j $(JOBS)
	find build-coverage -name '*.gcda' -delete
	cd build-coverage && ctest -j $(JOBS) > /dev/null || true
	python3 tools/coverage_summary.py build-coverage

bench: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL2_TESTS=OFF -DKORVEL2_BENCHMARKS=ON
	cmake --build build -j $(JOBS)
	./tools/run_benchmarks build

# The fuzz targets, built with clang into build-fuzz: the kordal interpreter, the picture decoder
# and the text formats (tools/fuzz/inputs.hpp), and the playground's match-file path
# (tools/playground/playground_fuzz.cpp, on the match files' corpus). fuzz-check replays each seed corpus and runs a
# short mutation run with a fixed seed, the match files with a time limit per input (2 s) and a
# memory limit (256 MB), so that a file that replays forever or grows is a finding; fuzz runs FUZZ_TARGET (default kordal_fuzz) for
# FUZZ_SECONDS and keeps what it finds in build-fuzz/corpus-<target>.
FUZZ_TEXT_TARGETS := config_fuzz:config_file command_line_fuzz:command_line match_table_fuzz:match_table \
                     score_file_fuzz:score_file key_script_fuzz:key_script match_file_fuzz:match_file \
                     playground_open_fuzz:match_file
FUZZ_TARGET ?= kordal_fuzz
# The limits per input of the match-file targets: its seconds and its memory.
FUZZ_MATCH_LIMITS := -timeout=2 -rss_limit_mb=256

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DKORVEL2_FUZZ=ON -DKORVEL2_TESTS=OFF -DKORVEL2_BENCHMARKS=OFF
	cmake --build build-fuzz -j $(JOBS) --target kordal_fuzz korvel2_picture_fuzz $(foreach t,$(FUZZ_TEXT_TARGETS),$(firstword $(subst :, ,$(t))))

fuzz-check: fuzz-build
	rm -rf build-fuzz/check-corpus && mkdir -p build-fuzz/check-corpus
	./build-fuzz/tools/fuzz/kordal_fuzz -seed=1 -runs=5000 -close_fd_mask=3 build-fuzz/check-corpus tools/fuzz/corpus
	rm -rf build-fuzz/check-corpus && mkdir -p build-fuzz/check-corpus
	./build-fuzz/korvel2_picture_fuzz -seed=1 -runs=2000 -max_len=33000 -close_fd_mask=3 build-fuzz/check-corpus datafile/fuzz/corpus
	@set -e; for pair in $(FUZZ_TEXT_TARGETS); do \
	  target=$${pair%%:*}; corpus=$${pair#*:}; \
	  rm -rf build-fuzz/check-corpus && mkdir -p build-fuzz/check-corpus; \
	  echo "$$target: tools/fuzz/$$corpus"; \
	  limits=; case $$target in match_file_fuzz|playground_open_fuzz) limits="$(FUZZ_MATCH_LIMITS)";; esac; \
	  ./build-fuzz/tools/fuzz/$$target -seed=1 -runs=5000 $$limits -close_fd_mask=3 build-fuzz/check-corpus tools/fuzz/$$corpus; \
	done

fuzz: fuzz-build
	mkdir -p build-fuzz/corpus-$(FUZZ_TARGET)
	./build-fuzz/tools/fuzz/$(FUZZ_TARGET) -max_total_time=$(FUZZ_SECONDS) -close_fd_mask=3 build-fuzz/corpus-$(FUZZ_TARGET) $(FUZZ_CORPUS)

# The seed corpus of FUZZ_TARGET: its folder of tools/fuzz, or the kordal corpus.
FUZZ_CORPUS = $(or $(patsubst $(FUZZ_TARGET):%,tools/fuzz/%,$(filter $(FUZZ_TARGET):%,$(FUZZ_TEXT_TARGETS))),tools/fuzz/corpus)


# The browser edition: emscripten builds the library again in WEB_TREE and puts the page into
# WEB_NATIVE/web and the engine's Node runner into WEB_NATIVE/web-node, beside the native build
# whose data file and font it takes.
WEB_NATIVE ?= build
WEB_TREE ?= build-web
web: build
	$(MAKE) --no-print-directory web-build

web-build: playground-deps
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_TREE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL2_NATIVE_BUILD=$(CURDIR)/$(WEB_NATIVE) > /dev/null
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_TREE) -j $(JOBS)

serve-web: web
	@echo "KORVEL II on http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C ends)"
	python3 -m http.server --bind 127.0.0.1 --directory build/web $(WEB_PORT)

# The browser tests' packages (tests/web/package-lock.json), installed without downloading a browser.
# npm comes with some builds of nodejs (NodeSource's) and is a package of its own in Debian's.
npm-deps: deps
	@command -v npm > /dev/null || { [ "$$(id -u)" = 0 ] && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm; } || \
	  { echo "npm is missing. Run:"; echo "  sudo apt-get install npm"; exit 1; }
	@cd tests/web && { [ -d node_modules/playwright-core ] && [ node_modules/.package-lock.json -nt package-lock.json ] || \
	  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund; }

# The playground page's packages (CodeMirror and esbuild, as tools/playground/page/package-lock.json
# pins them), again when the lock file changes.
playground-deps: npm-deps
	@cd tools/playground/page && { [ -x node_modules/.bin/esbuild ] && [ node_modules/.package-lock.json -nt package-lock.json ] || \
	  npm ci --no-audit --no-fund; }

# Installs the Debian packages that are missing: as root directly, otherwise it names the command.
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	  else \
	    echo "Missing packages; installing them needs root. Run one of:"; \
	    echo "  sudo apt-get install$$missing"; \
	    echo "  su -c 'apt-get install$$missing'"; \
	    echo "then run make again."; exit 1; \
	  fi; \
	fi

# The npm packages of the editor tests (editors/tests: the TextMate grammar through VS Code's
# tokenizer), as their committed package-lock.json pins them; again when the lock file changes.
# Without npm (and not root to install Debian's) the grammar test is skipped with a message.
editor-deps:
	@if ! command -v npm >/dev/null; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing: npm"; DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm; \
	  else echo "npm is missing (sudo apt-get install npm): the TextMate grammar test will be skipped"; fi; \
	fi
	@if command -v npm >/dev/null; then \
	  cd editors/tests && { [ -d node_modules/vscode-textmate ] && [ node_modules/.package-lock.json -nt package-lock.json ] || \
	    npm ci --no-audit --no-fund; }; \
	fi

# The VS Code extension, build/kordal.vsix: editors/vscode with the TextMate grammar and its npm
# packages as editors/vscode/package-lock.json pins them, packed by @vscode/vsce.
VSCODE_FILES := package.json package-lock.json extension.js language-configuration.json README.md .vscodeignore
vsix: editor-deps
	rm -rf build/vscode-kordal && mkdir -p build/vscode-kordal/syntaxes
	cd editors/vscode && cp $(VSCODE_FILES) ../../build/vscode-kordal/
	cp editors/textmate/kordal.tmLanguage.json build/vscode-kordal/syntaxes/
	cd build/vscode-kordal && npm ci --no-audit --no-fund && npx vsce package --allow-missing-repository --skip-license -o ../kordal.vsix

clean:
	rm -rf build build-test build-fuzz build-coverage build-deb build-web build-test-web
