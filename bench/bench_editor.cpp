// The editor on the script screen: from the start of the program to the first full
// screen of the form, and from a key to the end of its repaint, in milliseconds.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "input/mouse.h"
#include "platform/machine/keys.h"
#include "platform/script/script.h"
#include "editor/zarquel.h"

namespace {

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A game directory whose ARENA2/MAGIC.DEF holds 255 records, each with a type, a
// material and three enchantments; removed at exit.
class GameDir {
  public:
    GameDir() {
        std::string templ = "/tmp/zarquel-bench-editor-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr) return;
        dir_ = templ;
        std::filesystem::create_directory(dir_ + "/ARENA2");
        MAGICDEF_TYPE table;
        for (int i = 0; i < MAGICDEF_ADD_LIMIT; ++i) {
            table.add_record(table.num_records);
            MAGICDEF_RECORD& r = *table.records[i];
            std::snprintf(r.name, sizeof r.name, "Sample item %d", i);
            r.item_group = item_types[i % ITEM_TYPES_END].group;
            r.item_subgroup = item_types[i % ITEM_TYPES_END].subgroup;
            r.material = uint8_t(i % 10);
            for (int k = 0; k < 3; ++k) {
                const ENCHANT_TYPE_ROW& e = enchant_types[(i * 3 + k) % ENCHANT_TYPES_END];
                r.enchantments[k] = magicdef_pair_to_slot(enchantment_pair(e.type, e.subtype));
            }
        }
        if (!table.save((dir_ + "/ARENA2/MAGIC.DEF").c_str())) dir_.clear();
    }
    ~GameDir() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    const std::string& path() const { return dir_; }

  private:
    std::string dir_;
};

const GameDir& game() {
    static const GameDir dir;
    return dir;
}

void use_script_mouse() {
    mouse.installed = mouse_init() != 0;
    mouse.window(0, 0, 319, 199);
}

// The whole program in a child process, each time with nothing built yet: load, build
// the form, paint it and show the first record, until the main loop waits for input.
void BM_StartToFirstScreen(benchmark::State& state) {
    if (game().path().empty()) {
        state.SkipWithError("no sample game directory");
        return;
    }
    for (auto _ : state) {
        int times[2];
        if (pipe(times) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(times[0]);
            const int null_fd = open("/dev/null", O_WRONLY);
            if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
            if (chdir(game().path().c_str()) != 0) _exit(3);
            platform::ScriptScreen screen;
            use_script_mouse();
            const double start = now_ms();
            screen.call([&] {
                const double elapsed = now_ms() - start;
                if (write(times[1], &elapsed, sizeof elapsed) != sizeof elapsed) _exit(4);
            });
            screen.extended(0x2D, platform::kAlt);
            const int status = zarquel_main();
            std::fflush(stdout);
            _exit(status == 1 ? 0 : 5);
        }
        close(times[1]);
        double elapsed = -1;
        const bool got = read(times[0], &elapsed, sizeof elapsed) == sizeof elapsed;
        close(times[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not reach its first screen");
            return;
        }
        state.SetIterationTime(elapsed / 1000.0);
    }
}
BENCHMARK(BM_StartToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

// The form in this process, built once, on the sample table.
struct Form {
    platform::ScriptScreen screen;
    Form() {
        use_script_mouse();
        const std::string file = game().path() + "/ARENA2/MAGIC.DEF";
        deffile.load(file.c_str());
        zarquel_init();
        main_window.draw();
        current_record = 0;
        post_values();
        redraw = 1;
        main_turn();
    }
};

Form& form() {
    static Form f;
    return f;
}

// One key, then the turns until its repaint is on the screen.
void key_to_repaint(benchmark::State& state, uint8_t character, uint8_t code) {
    Form& f = form();
    for (auto _ : state) {
        if (character != 0)
            f.screen.key(character, 0);
        else
            f.screen.extended(code);
        main_turn(); // takes the key and carries it out
        main_turn(); // repaints the fields
    }
    // The turns must have taken every key, or the figures measure nothing.
    if (!f.screen.empty()) state.SkipWithError("the keys were not taken");
}

void BM_KeyNextRecord(benchmark::State& state) {
    form();
    const int16_t first = current_record;
    key_to_repaint(state, 0, 0x49); // PgUp
    const long steps = long(state.iterations());
    if (current_record != (first + steps) % deffile.num_records)
        state.SkipWithError("PgUp did not step through the records");
}
BENCHMARK(BM_KeyNextRecord)->Unit(benchmark::kMillisecond);

void BM_KeyPreviousRecord(benchmark::State& state) {
    key_to_repaint(state, 0, 0x51); // PgDn
}
BENCHMARK(BM_KeyPreviousRecord)->Unit(benchmark::kMillisecond);

void BM_KeyLastRecord(benchmark::State& state) {
    key_to_repaint(state, 0, 0x4F); // End
}
BENCHMARK(BM_KeyLastRecord)->Unit(benchmark::kMillisecond);

void BM_KeyTab(benchmark::State& state) {
    key_to_repaint(state, 9, 0x0F);
}
BENCHMARK(BM_KeyTab)->Unit(benchmark::kMillisecond);

// A character typed into the Name field, then deleted again, so the field never fills.
void BM_KeyTypeInName(benchmark::State& state) {
    Form& f = form();
    main_window.change_focus(name.index);
    for (auto _ : state) {
        f.screen.key('x', 0x2D);
        main_turn();
        f.screen.key(8, 0x0E);
        main_turn();
    }
    main_window.change_focus(-1);
}
BENCHMARK(BM_KeyTypeInName)->Unit(benchmark::kMillisecond);

// The picker opened over the form and closed by Cancel: its window, the list of 349
// entries and the cells it covers saved and put back.
void BM_PickerOpenAndCancel(benchmark::State& state) {
    Form& f = form();
    for (auto _ : state) {
        f.screen.click(58, 24);
        benchmark::DoNotOptimize(edit_enchantment(enchantment_pair(0, 94)));
    }
}
BENCHMARK(BM_PickerOpenAndCancel)->Unit(benchmark::kMillisecond);

} // namespace
