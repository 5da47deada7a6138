#include "toolkit/base/screen.h"

#include <algorithm>

#include "foundation/genutil.h"
#include "foundation/init_order.h"
#include "platform/machine/video.h"

uint8_t* screen_ptr = platform::video_memory;
uint8_t* textvga_ptr = nullptr;

const unsigned char line_chars[3][10] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xC0, 0xBF, 0xD9, 0xB4, 0xC3, 0xC1, 0xC2, 0xC4, 0xB3},
    {0xC9, 0xC8, 0xBB, 0xBC, 0xB4, 0xB9, 0xCA, 0xCB, 0xCD, 0xBA},
};

COLOR_TYPE gray_colors = {{0x0F, 0x7F, 0x70, 0x70, 0x78, 0x00}};
COLOR_TYPE blue_colors = {{0x17, 0x1E, 0x3E, 0x5E, 0x1B, 0x00}};
COLOR_TYPE cyan_colors = {{0x31, 0x30, 0x31, 0x63, 0x70, 0x00}};
COLOR_TYPE red_colors = {{0x4C, 0x40, 0x4E, 0x74, 0x4E, 0x00}};
COLOR_TYPE inv_colors = {{0x70, 0x70, 0x70, 0x70, 0x70, 0x00}};
COLOR_TYPE mono_colors = {{0x07, 0x0F, 0x0F, 0x70, 0x70, 0x00}};
COLOR_TYPE err_colors = {{0x47, 0x4E, 0x4F, 0x04, 0x40, 0x00}};
COLOR_TYPE msg_colors = {{0x2F, 0x2F, 0x2E, 0x70, 0x2D, 0x00}};
COLOR_TYPE grph_colors = {{0xB8, 0x30, 0x31, 0x63, 0x70, 0x00}};
COLOR_TYPE def_colors = {{0x1F, 0x1E, 0x1E, 0x07, 0x07, 0x00}};
COLOR_TYPE altdef_colors = {{0x0F, 0x70, 0x04, 0x00, 0x00, 0x00}};
COLOR_TYPE button_colors = {{0x30, 0x30, 0x34, 0x00, 0x00, 0x00}};
COLOR_TYPE altbut_colors = {{0x20, 0x20, 0x20, 0x00, 0x00, 0x00}};
COLOR_TYPE label_colors = {{0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}};
COLOR_TYPE altlabel_colors = {{0x00, 0x00, 0x13, 0x00, 0x00, 0x00}};
COLOR_TYPE text_colors = {{0x00, 0x07, 0x1E, 0x07, 0x00, 0x00}};
COLOR_TYPE alttext_colors = {{0x00, 0x00, 0x70, 0x07, 0x00, 0x00}};
COLOR_TYPE list_colors = {{0x00, 0x07, 0x00, 0x0E, 0x70, 0x00}};
COLOR_TYPE draglist_colors = {{0x1F, 0x07, 0x1E, 0x07, 0x20, 0x00}};

namespace {
// The screen module's start-up, among the static initialisations after the keyboard and
// the mouse: from here on widgets may paint.
struct ScreenInit {
    ScreenInit() { textvga_ptr = screen_ptr; }
};
ZQ_INIT_SCREEN ScreenInit screen_init;

uint8_t* cell(int x, int y) {
    return textvga_ptr + ((y - 1) * platform::kScreenColumns + (x - 1)) * 2;
}
} // namespace

bool on_screen(int x, int y) {
    return textvga_ptr && x >= 1 && x <= platform::kScreenColumns && y >= 1 &&
           y <= get_screenheight();
}

void put_cell(int x, int y, uint8_t character, uint8_t attribute) {
    if (!on_screen(x, y)) return;
    uint8_t* c = cell(x, y);
    c[0] = character;
    c[1] = attribute;
}

uint8_t cell_char(int x, int y) {
    return on_screen(x, y) ? cell(x, y)[0] : 0;
}
uint8_t cell_attr(int x, int y) {
    return on_screen(x, y) ? cell(x, y)[1] : 0;
}

namespace {
// The cells from column `x` on, `count` of them, that lie on row `y` of the screen:
// the index of the first within the run, and how many; none when the row is off it.
// One clip for a run instead of one a cell: fields and frames are painted by the run.
struct Run {
    int skip = 0, count = 0;
};
Run clip_run(int x, int y, int count) {
    Run run;
    if (!textvga_ptr || y < 1 || y > get_screenheight() || count <= 0) return run;
    run.skip = x < 1 ? int(std::min(1L - x, long(count))) : 0;
    const long last = std::min(long(x) + count - 1, long(platform::kScreenColumns));
    run.count = int(std::max(0L, last - (long(x) + run.skip) + 1));
    return run;
}
} // namespace

void put_text(int x, int y, const char* text, int count, uint8_t attribute) {
    if (!text) return;
    // Cells left of the screen are passed over, but a terminator among them still ends
    // the text.
    const Run run = clip_run(x, y, count);
    for (int i = 0; i < run.skip && i < count; ++i)
        if (text[i] == '\0') return;
    if (run.count <= 0) return;
    uint8_t* c = cell(x + run.skip, y);
    for (int i = run.skip; i < run.skip + run.count && text[i]; ++i, c += 2) {
        c[0] = uint8_t(text[i]);
        c[1] = attribute;
    }
}

void fill_cells(int x, int y, int count, uint8_t character, uint8_t attribute) {
    const Run run = clip_run(x, y, count);
    if (run.count <= 0) return;
    uint8_t* c = cell(x + run.skip, y);
    for (int i = 0; i < run.count; ++i, c += 2) {
        c[0] = character;
        c[1] = attribute;
    }
}

namespace {

struct Cover {
    const void* owner;
    int left, top, right, bottom;
};
// Windows nest a few deep at most; one raised beyond the room is left out (what is
// painted beneath it may then show through, as before covers were kept).
constexpr int kMaxCovers = 32;
Cover covers[kMaxCovers];
int cover_count = 0;

int cover_of(const void* owner) {
    for (int i = 0; i < cover_count; ++i)
        if (covers[i].owner == owner) return i;
    return -1;
}

// The machine is told the tallest window raised over the first one (the program's main
// window, which is the screen rather than raised over it), for a terminal too small to
// show it above the rows it keeps pinned.
void tell_raised_rows() {
    int tallest = 0;
    for (int i = 1; i < cover_count; ++i)
        tallest = std::max(tallest, covers[i].bottom - covers[i].top + 1);
    platform::CellArea last;
    if (cover_count > 1) {
        const Cover& c = covers[cover_count - 1];
        last = {c.top - 1, c.bottom - 1, c.left - 1, c.right - 1};
    }
    platform::set_raised(last, tallest);
}

} // namespace

void raise_cover(const void* owner, int x, int y, int width, int height) {
    int i = cover_of(owner);
    if (i < 0) {
        if (cover_count == kMaxCovers) return;
        i = cover_count++;
    }
    covers[i] = {owner, x, y, x + width - 1, y + height - 1};
    tell_raised_rows();
}

void drop_cover(const void* owner) {
    const int i = cover_of(owner);
    if (i < 0) return;
    std::copy(covers + i + 1, covers + cover_count, covers + i);
    --cover_count;
    tell_raised_rows();
}

bool raised_above(const void* beneath) {
    return cover_of(beneath) + 1 < cover_count;
}

bool covered_above(const void* beneath, int x, int y) {
    for (int i = cover_of(beneath) + 1; i < cover_count; ++i) {
        const Cover& c = covers[i];
        if (x >= c.left && x <= c.right && y >= c.top && y <= c.bottom) return true;
    }
    return false;
}
