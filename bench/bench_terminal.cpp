// What presenting a frame costs: bytes written to the terminal and time spent, for the
// first frame of a 50-row screen (also on a terminal without UTF-8, and where colours go
// out as the nearest of the 256 or as red, green and blue), for the changes a list makes
// (its selection moving, its rows scrolling) and for a frame without change; and finding
// the rows of the screen that differ from the last frame, which both the terminal and
// the Windows console do before every frame.
//
// The system calls and CPU time a key costs are measured on the real program, not here.
// In tmux at 80x50, on the demo game directory, step the records one key at a time
// (PgUp, then wait until the screen changed and 30 ms more), 200 keys, then Alt+X:
//
//     strace -f -c -o calls.txt build-bench/zarquel      # counts; minus a run of 0 keys
//     perf stat -e task-clock -p PID                      # CPU over the 200 keys
//
// and compare the CPU with a raw responder run the same way (a program that polls the
// terminal, reads a key and writes a dozen bytes back). An idle editor shows 0 CPU time,
// 0 voluntary context switches (/proc/PID/status) and 0 bytes over 10 s.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/machine/shown_rows.h"
#include "platform/terminal/term_render.h"

namespace {

using platform::TermCaps;
using platform::TermCell;
using platform::TermFrame;

// A screen like the editor's: blue background, frames, text in a few colours.
TermFrame editor_like_frame() {
    TermFrame f;
    f.rows = 50;
    f.columns = 80;
    f.cells.assign(50 * 80, TermCell{' ', 0x1E});
    for (int c = 0; c < 80; ++c) {
        f.at(0, c) = {0xCD, 0x1F};
        f.at(49, c) = {0xCD, 0x1F};
    }
    for (int r = 3; r < 40; r += 2) {
        for (int c = 10; c < 50; ++c)
            f.at(r, c) = {uint8_t('a' + (r + c) % 26), 0x07};
        for (int c = 52; c < 60; ++c)
            f.at(r, c) = {uint8_t('A' + c % 26), 0x20};
    }
    return f;
}

// A list of 16 rows at columns 12 to 51, entry `first` at its top, `selected` under the
// bar.
TermFrame list_frame(int first, int selected) {
    TermFrame f = editor_like_frame();
    for (int row = 0; row < 16; ++row) {
        const int entry = first + row;
        const uint8_t attribute = entry == selected ? 0x70 : 0x07;
        const std::string name = "Cast When Used: Spell " + std::to_string(entry * 7919 % 349);
        for (int c = 12; c < 52; ++c) {
            const std::size_t k = std::size_t(c - 13);
            f.at(12 + row, c) = {uint8_t(c > 12 && k < name.size() ? name[k] : ' '), attribute};
        }
    }
    return f;
}

// Renders `next` after `last` over and over; reports the bytes of one frame.
void render_after(benchmark::State& state, const TermFrame* last, const TermFrame& next,
                  const TermCaps& caps = TermCaps{}) {
    TermFrame shown;
    if (last) {
        shown = *last;
        std::string first;
        platform::render_frame(nullptr, shown, caps, first); // the pen it leaves
    }
    TermFrame frame = next;
    std::string out;
    for (auto _ : state) {
        out.clear();
        platform::render_frame(last ? &shown : nullptr, frame, caps, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}

void BM_FirstFrame(benchmark::State& state) {
    render_after(state, nullptr, editor_like_frame());
}
BENCHMARK(BM_FirstFrame);

// The same on a terminal without UTF-8: lines from the line-drawing set, the rest ASCII.
void BM_FirstFrameSevenBit(benchmark::State& state) {
    TermCaps seven_bit;
    seven_bit.utf8 = false;
    render_after(state, nullptr, editor_like_frame(), seven_bit);
}
BENCHMARK(BM_FirstFrameSevenBit);

// The same where colours are long: the nearest of the 256 in tmux (REP for ASCII alone),
// and the PC's own red, green and blue in a terminal that repeats any glyph.
void BM_FirstFrame256Tmux(benchmark::State& state) {
    TermCaps tmux;
    tmux.colours = 256;
    tmux.repeat = platform::Repeat::Ascii;
    render_after(state, nullptr, editor_like_frame(), tmux);
}
BENCHMARK(BM_FirstFrame256Tmux);

void BM_FirstFrameDirect(benchmark::State& state) {
    TermCaps direct;
    direct.colours = platform::kDirectColours;
    direct.repeat = platform::Repeat::Any;
    render_after(state, nullptr, editor_like_frame(), direct);
}
BENCHMARK(BM_FirstFrameDirect);

void BM_SelectionMovesOneRow(benchmark::State& state) {
    const TermFrame last = list_frame(0, 3);
    render_after(state, &last, list_frame(0, 4));
}
BENCHMARK(BM_SelectionMovesOneRow);

void BM_ListScrollsOneRow(benchmark::State& state) {
    const TermFrame last = list_frame(0, 15);
    render_after(state, &last, list_frame(1, 16));
}
BENCHMARK(BM_ListScrollsOneRow);

void BM_NothingChanged(benchmark::State& state) {
    const TermFrame frame = editor_like_frame();
    render_after(state, &frame, frame);
}
BENCHMARK(BM_NothingChanged);

// The rows of a 50-row screen against the last frame, `changed` of them (every fifth row)
// written between two frames, as a list's repaint does.
void rows_after(benchmark::State& state, int changed) {
    const TermFrame frame = editor_like_frame();
    std::vector<uint8_t> cells(frame.cells.size() * sizeof(TermCell));
    std::memcpy(cells.data(), frame.cells.data(), cells.size());
    platform::ShownRows shown;
    shown.take(cells.data(), frame.rows);
    uint8_t mark = 0;
    for (auto _ : state) {
        ++mark;
        for (int k = 0; k < changed; ++k)
            cells[std::size_t(k * 5) * 160 + 20] = mark;
        benchmark::DoNotOptimize(shown.take(cells.data(), frame.rows));
    }
}

void BM_RowsNothingChanged(benchmark::State& state) {
    rows_after(state, 0);
}
BENCHMARK(BM_RowsNothingChanged);

void BM_RowsOneChanged(benchmark::State& state) {
    rows_after(state, 1);
}
BENCHMARK(BM_RowsOneChanged);

void BM_RowsTenChanged(benchmark::State& state) {
    rows_after(state, 10);
}
BENCHMARK(BM_RowsTenChanged);

} // namespace
