// What presenting a frame costs: bytes written to the terminal and time spent, for a full
// repaint of the 50-row screen and for a change of one row.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/term_render.h"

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

void BM_FullRepaint(benchmark::State& state) {
    TermFrame frame = editor_like_frame();
    std::string out;
    for (auto _ : state) {
        out.clear();
        platform::render_frame(nullptr, frame, TermCaps{}, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_FullRepaint);

void BM_OneRowChange(benchmark::State& state) {
    const TermFrame last = editor_like_frame();
    TermFrame next = last;
    for (int c = 10; c < 50; ++c)
        next.at(21, c) = {uint8_t('0' + c % 10), 0x07};
    std::string out;
    for (auto _ : state) {
        out.clear();
        platform::render_frame(&last, next, TermCaps{}, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_OneRowChange);

void BM_NothingChanged(benchmark::State& state) {
    TermFrame frame = editor_like_frame();
    std::string out;
    for (auto _ : state) {
        out.clear();
        platform::render_frame(&frame, frame, TermCaps{}, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_NothingChanged);

} // namespace
