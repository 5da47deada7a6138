// The form: where every widget stands, what the lists hold, and the two transfers
// between the form and the record shown.
#include <cstring>
#include <vector>

#include "foundation/dbllist.h"
#include "input/mouse.h"
#include "platform/machine/video.h"
#include "editor/zarquel.h"

namespace {

// The texts a record shows are formatted on every step from record to record, and the
// status row on every turn that took input: no formatting library for them.

// Copies `text` with its terminator to `out`; returns where the terminator went (what
// POSIX's stpcpy does, which not every C library has).
char* append(char* out, const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n + 1);
    return out + n;
}

// What post_values put into a drop-down, and what the user has settled on since. A
// drop-down whose entry is still the posted one is untouched, and get_values then keeps
// the stored value, which the list may not be able to name. Choices are told from
// dismissals by the drop-down's count of choices and compared by entry, never by name:
// the type list has entries of equal name (three "Boots") with different values.
struct Choice {
    DRAGLIST_TEXT* widget;
    int16_t posted;          // the entry post_values selected
    bool posted_named;       // the field showed that entry: the stored code has one
    uint16_t posted_choices; // the drop-down's count of choices then
    int16_t settled;         // the entry last chosen, else the posted one
    uint16_t seen_choices;   // the count settle_choices has seen
    // The entries' values by position, read once the list is filled: walking the type
    // list's 300 entries on every turn cost more than the rest of the turn.
    std::vector<int32_t> values;
};

Choice choices[] = {{&magic_type, -1, false, 0, -1, 0, {}},
                    {&type, -1, false, 0, -1, 0, {}},
                    {&material, -1, false, 0, -1, 0, {}}};
Choice& magic_type_choice = choices[0];
Choice& type_choice = choices[1];
Choice& material_choice = choices[2];

void remember(Choice& choice, const bool named) {
    choice.posted = choice.widget->list->selected;
    choice.posted_named = named;
    choice.posted_choices = choice.seen_choices = choice.widget->choices;
    choice.settled = choice.posted;
}

// The entry the form stands for: while the list is open its highlight is no choice yet.
int16_t effective(const Choice& choice) {
    return choice.widget->is_open ? choice.settled : choice.widget->list->selected;
}

bool untouched(const Choice& choice) {
    if (effective(choice) != choice.posted) return false;
    // The posted entry chosen again: a code the list has no entry for, shown as itself
    // with the first entry highlighted, becomes that entry's code.
    return choice.posted_named || choice.widget->choices == choice.posted_choices;
}

int32_t entry_value(const DBLENTRY& entry) {
    const char* body = static_cast<const char*>(entry.body);
    if (body == nullptr) return 0;
    const std::size_t at = strnlen(body, entry.size) + 1;
    if (std::size_t(entry.size) < at + 4) return 0;
    const uint8_t* v = reinterpret_cast<const uint8_t*>(body) + at;
    return int32_t(uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 |
                   uint32_t(v[3]) << 24);
}

// The value of the entry at `position` of a drop-down, or -1 when there is none.
int32_t value_at(const Choice& choice, int16_t position) {
    const std::vector<int32_t>& values = choice.values;
    return position >= 0 && std::size_t(position) < values.size() ? values[position] : -1;
}

// Keeps `top` where the selection is one of the rows shown.
void show_selection(LIST_TYPE& list) {
    if (list.selected < 0) return;
    if (list.top < 0 || list.top > list.selected) list.top = list.selected;
    if (list.selected - list.top >= list.lines) list.top = int16_t(list.selected - list.lines + 1);
}

// A drop-down of codes 0 to count - 1, showing `text`, the code's name: the stored code
// selects its entry; a code the list has no entry for selects the first entry. Whether it
// has an entry.
bool post_code(DRAGLIST_TEXT& widget, const uint8_t code, const int16_t count, const char* text) {
    LIST_TYPE& list = *widget.list;
    const bool named = code < count;
    if (named) {
        list.selected = code;
        show_selection(list);
    } else {
        list.selected = 0;
        list.top = 0;
    }
    widget.change_text(text);
    return named;
}

MAGICDEF_RECORD* shown_record() {
    if (current_record < 0 || current_record >= deffile.num_records ||
        current_record >= MAGICDEF_SLOTS)
        return nullptr;
    return deffile.records[current_record];
}

void clear_choices() {
    for (Choice& choice : choices) {
        choice.posted = choice.settled = -1;
        choice.posted_named = false;
        choice.posted_choices = choice.seen_choices = choice.widget->choices;
    }
}

// A code of a drop-down of codes, written when the user picked an entry.
void write_code(const Choice& choice, uint8_t& code) {
    if (untouched(choice)) return;
    const int16_t position = effective(choice);
    if (position >= 0 && std::size_t(position) < choice.values.size())
        code = uint8_t(choice.values[position]);
}

// `record` with the form's values written in: what get_values stores.
void write_form(MAGICDEF_RECORD& record) {
    // Only the text and its terminator are written: the bytes behind it stay, and a name
    // of all 32 characters keeps having none.
    const char* text = name.text ? name.text : "";
    const std::size_t length = strnlen(text, MAGICDEF_NAME_SIZE);
    std::memcpy(record.name, text, length);
    if (length < MAGICDEF_NAME_SIZE) record.name[length] = '\0';

    write_code(magic_type_choice, record.magic_type);
    write_code(material_choice, record.material);

    record.uses = int16_t(uint16_t(read_number(usage.text) & 0xFFFF));
    record.unknown = read_number(unknown1.text);

    for (int i = 0; i < ZQ_ENCHANTMENTS; ++i)
        record.enchantments[i] = enchant_values[i];

    // The stored pair stays until the user picks a type: a pair the table lacks, or one
    // the table shows as another row (a subgroup of -1 shows the group's first row).
    const int32_t value = value_at(type_choice, effective(type_choice));
    if (untouched(type_choice) || value == -1) {
        record.item_group = int8_t(item_group);
        record.item_subgroup = int8_t(item_subgroup);
    } else if (value >= 0 && value < ITEM_TYPES_END) {
        record.item_group = item_types[value].group;
        record.item_subgroup = item_types[value].subgroup;
    }
}

void build_form() {
    type.init(30, 10, "Type:", false, draglist_colors);
    material.init(12, 10, "Material:", false, draglist_colors);
    magic_type.init(16, 3, "Magic Type:", false, draglist_colors);

    main_window.open(68, 10, &next_button);
    main_window.open(68, 15, &prev_button);
    main_window.open(68, 23, &add_button);
    main_window.open(68, 28, &del_button);
    main_window.open(68, 35, &save_button);
    main_window.open(68, 40, &exit_button);
    main_window.open(16, 4, &name);
    main_window.open(16, 6, &magic_type);
    main_window.open(16, 8, &type);
    main_window.open(16, 10, &usage);
    main_window.open(16, 12, &material);
    main_window.open(16, 14, &unknown1);
    main_window.open(5, 18, &enchant_label);
    main_window.open(3, 45, &index_label);

    for (int i = 0; i < ZQ_ENCHANTMENTS; ++i) {
        enchant[i].init(1, 1, 40, "", 14, 1, 7, 0);
        // The slots change through the picker only.
        enchant[i].enabled = 0;
        enchant_but[i].init(1, 1, 8, 1, 0, "Change", nullptr, 0, 0, 2);
        main_window.open(10, int16_t(20 + 2 * i), &enchant[i]);
        enchant_index[i] = main_window.open(52, int16_t(20 + 2 * i), &enchant_but[i]);
    }

    enchantlist_index = enchant_window.open(3, 3, &enchant_list);
    enchant_window.open(16, 20, &enchant_label2);
    ok_index = enchant_window.open(45, 5, &ok);
    cancel_index = enchant_window.open(45, 13, &cancel);

    gotolist_index = goto_window.open(3, 3, &goto_list);
    goto_ok_index = goto_window.open(45, 5, &goto_ok);
    goto_cancel_index = goto_window.open(45, 13, &goto_cancel);
    goto_list.find_skip = ZQ_GOTO_NUMBER_WIDTH;

    for (int16_t i = 0; i < DF_MATERIALS; ++i)
        material.add_dual_tail(material_names[i], i);
    for (int16_t i = 0; i < DF_MAGIC_TYPES; ++i)
        magic_type.add_dual_tail(magic_type_names[i], i);
    // In table order, so that an entry's position is its row's index; the end row's
    // "<none>" (the pair -1, -1) closes the list.
    for (int16_t i = 0; i <= ENCHANT_TYPES_END; ++i) {
        const ENCHANT_TYPE_ROW& row = enchant_types[i];
        enchant_list.add_dual_tail(row.name, enchantment_pair(row.type, row.subtype));
    }
    for (int16_t i = 0; i < ITEM_TYPES_END; ++i)
        type.add_dual_sort(item_types[i].name, i);
    type.add_dual_tail("? Unknown", -1);

    for (Choice& choice : choices) {
        choice.values.clear();
        for (const DBLENTRY* entry = choice.widget->list->entries.head; entry != nullptr;
             entry = entry->next)
            choice.values.push_back(entry_value(*entry));
    }
}

} // namespace

void zarquel_init() {
    // The widgets are opened into their windows once; opening them again would link
    // them twice. A second call only switches the screen again.
    static bool built = false;
    if (!built) {
        build_form();
        built = true;
    }
    platform::set_text_mode(platform::kTallRows);
    platform::set_cursor_visible(false);
    // "Record n of m" and the status row under it stay in view on a terminal too small
    // for the form, so that the record shown and its unsaved mark are always seen.
    platform::pin_rows(ZQ_STATUS_ROW - 1, 2);
    // The entry calls this once the file is loaded: the table as loaded is unchanged.
    remember_saved_table();
}

void post_values() {
    char text[48];
    // "Record %3d of %3d "
    char* end = decimal_text(append(text, "Record "), current_record + 1, 3);
    end = decimal_text(append(end, " of "), deffile.num_records, 3);
    append(end, " ");
    index_label.change_text(text);

    const MAGICDEF_RECORD* record = shown_record();
    if (record == nullptr) {
        name.change_text("");
        type.change_text("");
        magic_type.change_text("");
        usage.change_text("");
        unknown1.change_text("");
        material.change_text("");
        for (TEXT_FIELD_TEXT& field : enchant)
            field.change_text("");
        clear_choices();
        return;
    }

    // The stored name need not end in a terminator when it fills all 32 bytes.
    char stored_name[MAGICDEF_NAME_SIZE + 1];
    std::memcpy(stored_name, record->name, MAGICDEF_NAME_SIZE);
    stored_name[MAGICDEF_NAME_SIZE] = '\0';
    name.change_text(stored_name);

    CodeText room;
    const bool magic_named = post_code(magic_type, record->magic_type, DF_MAGIC_TYPES,
                                       magic_type_text(record->magic_type, room));
    const bool material_named =
        post_code(material, record->material, DF_MATERIALS, material_text(record->material, room));

    decimal_text(text, record->uses);
    usage.change_text(text);
    unknown1.change_text(unknown_value_text(record->unknown, room));

    item_group = record->item_group;
    item_subgroup = record->item_subgroup;
    int16_t row = -1;
    type.change_text(item_type_text(item_group, item_subgroup, room, &row));
    set_typelist(row);
    const bool type_named = row != -1;

    for (int i = 0; i < ZQ_ENCHANTMENTS; ++i) {
        const uint16_t slot = record->enchantments[i];
        enchant[i].change_text(enchantment_text(slot, room));
        enchant_values[i] = slot;
    }

    remember(magic_type_choice, magic_named);
    remember(material_choice, material_named);
    remember(type_choice, type_named);
}

void get_values() {
    MAGICDEF_RECORD* record = shown_record();
    if (record != nullptr) write_form(*record);
}

void set_typelist(const int16_t value) {
    LIST_TYPE& list = *type.list;
    const std::vector<int32_t>& values = type_choice.values;
    for (std::size_t position = 0; position < values.size(); ++position) {
        if (uint16_t(uint32_t(values[position]) & 0xFFFF) == uint16_t(value)) {
            list.selected = int16_t(position);
            list.top = int16_t(position);
            return;
        }
    }
    list.selected = 0;
    list.top = 0;
}

void settle_choices() {
    if (shown_record() == nullptr) return;
    for (Choice& choice : choices) {
        DRAGLIST_TEXT& widget = *choice.widget;
        if (widget.is_open) continue;
        LIST_TYPE& list = *widget.list;
        if (widget.choices != choice.seen_choices) {
            // Enter or a double click took the highlighted entry.
            choice.seen_choices = widget.choices;
            choice.settled = list.selected;
        } else if (list.selected != choice.settled) {
            // Dismissed: the highlight goes back to the entry the field still shows.
            list.selected = choice.settled;
            show_selection(list);
        }
    }
}

// ---- The status row ----------------------------------------------------------------------

namespace {

// The table as loaded or last saved.
MAGICDEF_RECORD saved_records[MAGICDEF_SLOTS];
int16_t saved_count = 0;

bool same_record(const MAGICDEF_RECORD& a, const MAGICDEF_RECORD& b) {
    return std::memcmp(a.name, b.name, MAGICDEF_NAME_SIZE) == 0 && a.magic_type == b.magic_type &&
           a.item_group == b.item_group && a.item_subgroup == b.item_subgroup &&
           std::memcmp(a.enchantments, b.enchantments, sizeof a.enchantments) == 0 &&
           a.uses == b.uses && a.unknown == b.unknown && a.material == b.material;
}

int16_t records_in_table() {
    return deffile.num_records < 0                ? int16_t(0)
           : deffile.num_records > MAGICDEF_SLOTS ? MAGICDEF_SLOTS
                                                  : deffile.num_records;
}

// The row is a bar of its own, on black: the default palettes of many terminals make
// blue a light colour, on which cyan, yellow and even white are hard to read, while their
// black is the darkest colour they have. Labels cyan, codes white, the mark yellow; an
// entry a list highlights as a list with the focus shows it, black on light grey.
constexpr uint8_t kLabel = 0x03;
constexpr uint8_t kCode = 0x0F;
constexpr uint8_t kMark = 0x0E;
constexpr uint8_t kHighlighted = 0x70;

// The row inside the frame, columns 2 to 79, written from left to right; nothing passes
// the frame's last inner column.
class StatusLine {
  public:
    StatusLine() {
        for (int x = kFirst; x <= kLast; ++x) {
            characters_[x] = ' ';
            attributes_[x] = kCode;
        }
    }
    void put(const char* text, uint8_t attribute) {
        for (; *text != '\0' && at_ <= kLast; ++text, ++at_) {
            characters_[at_] = uint8_t(*text);
            attributes_[at_] = attribute;
        }
    }
    void skip(int cells) { at_ += cells; }
    // The row belongs to the form: a window over it (the picker dragged down, a dialog)
    // keeps its cells.
    void draw() const {
        const HiddenPointer pointer_hidden;
        const bool raised = raised_above(&main_window);
        for (int x = kFirst; x <= kLast; ++x) {
            if (raised && covered_above(&main_window, x, ZQ_STATUS_ROW)) continue;
            put_cell(x, ZQ_STATUS_ROW, characters_[x], attributes_[x]);
        }
    }

  private:
    static constexpr int kFirst = 2;
    static constexpr int kLast = platform::kScreenColumns - 1;
    uint8_t characters_[kLast + 1] = {};
    uint8_t attributes_[kLast + 1] = {};
    int at_ = 3;
};

// The value of the entry a list highlights, or -1 when there is none.
int32_t highlighted_value(const Choice& choice) {
    return value_at(choice, choice.widget->list->selected);
}

} // namespace

void remember_saved_table() {
    saved_count = records_in_table();
    for (int16_t i = 0; i < saved_count; ++i)
        if (deffile.records[i] != nullptr) saved_records[i] = *deffile.records[i];
}

namespace {

// Whether the table, with `shown` (what the form would store) in the place of the record
// shown, differs from the table as loaded or last saved.
bool table_differs(const MAGICDEF_RECORD* shown) {
    const int16_t count = records_in_table();
    if (count != saved_count) return true;
    for (int16_t i = 0; i < count; ++i) {
        const MAGICDEF_RECORD* stored = i == current_record && shown ? shown : deffile.records[i];
        if (stored == nullptr || !same_record(*stored, saved_records[i])) return true;
    }
    return false;
}

} // namespace

bool table_modified() {
    const MAGICDEF_RECORD* stored = shown_record();
    MAGICDEF_RECORD now{};
    if (stored != nullptr) {
        now = *stored;
        write_form(now);
    }
    return table_differs(stored != nullptr ? &now : nullptr);
}

void draw_status_row() {
    // What the form would store, or nothing without a record.
    const MAGICDEF_RECORD* stored = shown_record();
    MAGICDEF_RECORD shown{};
    if (stored != nullptr) {
        shown = *stored;
        write_form(shown);
    }
    const MAGICDEF_RECORD shown_now = shown; // before an open list's preview goes in
    // An open list puts its highlighted entry's codes in the place of the ones it would
    // replace; an entry without codes of its own ("? Unknown") keeps the stored pair.
    const bool type_open = type.is_open != 0;
    const bool magic_open = magic_type.is_open != 0;
    const bool material_open = material.is_open != 0;
    const bool picking = picker_slot >= 0 && picker_slot < ZQ_ENCHANTMENTS;
    if (type_open) {
        const int32_t row = highlighted_value(type_choice);
        if (row >= 0 && row < ITEM_TYPES_END) {
            shown.item_group = item_types[row].group;
            shown.item_subgroup = item_types[row].subgroup;
        }
    }
    if (magic_open) shown.magic_type = uint8_t(highlighted_value(magic_type_choice));
    if (material_open) shown.material = uint8_t(highlighted_value(material_choice));
    if (picking)
        shown.enchantments[picker_slot] = magicdef_pair_to_slot(enchant_list.get_dual_value());
    const bool record = stored != nullptr;

    // "Type 02,06 Mag 00 Mat 03 * 0B0F FFFF ..." from column 3: 76 cells, a blank on
    // either side inside the frame.
    StatusLine line;
    char text[16];
    line.put("Type", kLabel);
    line.skip(1);
    hex_text(text, uint8_t(shown.item_group), 2);
    text[2] = ',';
    hex_text(text + 3, uint8_t(shown.item_subgroup), 2);
    line.put(record || type_open ? text : "     ", type_open ? kHighlighted : kCode);
    line.skip(1);
    line.put("Mag", kLabel);
    line.skip(1);
    hex_text(text, shown.magic_type, 2);
    line.put(record || magic_open ? text : "  ", magic_open ? kHighlighted : kCode);
    line.skip(1);
    line.put("Mat", kLabel);
    line.skip(1);
    hex_text(text, shown.material, 2);
    line.put(record || material_open ? text : "  ", material_open ? kHighlighted : kCode);
    line.skip(1);
    line.put(table_differs(record ? &shown_now : nullptr) ? "*" : " ", kMark);
    for (int i = 0; i < ZQ_ENCHANTMENTS; ++i) {
        line.skip(1);
        hex_text(text, shown.enchantments[i], 4);
        const bool previewed = picking && i == picker_slot;
        line.put(record || previewed ? text : "    ", previewed ? kHighlighted : kCode);
    }
    line.draw();
}

int16_t FORM_DRAGLIST::process_keys() {
    const int16_t result = DRAGLIST_TEXT::process_keys();
    // Each round of the open list's loop: the row follows the highlight.
    if (is_open) draw_status_row();
    return result;
}

int16_t FORM_DRAGLIST::do_draglist() {
    draw_status_row();
    return DRAGLIST_TEXT::do_draglist();
}
