// The form: where every widget stands, what the lists hold, and the two transfers
// between the form and the record shown.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/dbllist.h"
#include "platform/video.h"
#include "zarquel/zarquel.h"

namespace {

constexpr int kShownSize = 80; // more than any drop-down field holds

// What post_values put into a drop-down, and what the field and the list agree on now.
// A drop-down whose selection and text are still what post_values left is untouched, and
// get_values then keeps the stored value, which the list may not be able to name.
struct Choice {
    DRAGLIST_TEXT* widget;
    int16_t posted;
    char posted_text[kShownSize];
    int16_t settled;
    char settled_text[kShownSize];
};

Choice choices[] = {
    {&magic_type, -1, "", -1, ""}, {&type, -1, "", -1, ""}, {&material, -1, "", -1, ""}};
Choice& magic_type_choice = choices[0];
Choice& type_choice = choices[1];
Choice& material_choice = choices[2];

const char* field_text(const DRAGLIST_TEXT& widget) {
    return widget.text_field && widget.text_field->text ? widget.text_field->text : "";
}

void copy_text(char* out, const char* text) {
    std::snprintf(out, kShownSize, "%s", text ? text : "");
}

void remember(Choice& choice) {
    choice.posted = choice.widget->list->selected;
    copy_text(choice.posted_text, field_text(*choice.widget));
    choice.settled = choice.posted;
    copy_text(choice.settled_text, choice.posted_text);
}

bool untouched(const Choice& choice) {
    return choice.widget->list->selected == choice.posted &&
           std::strcmp(field_text(*choice.widget), choice.posted_text) == 0;
}

// Whether the field shows the name of the list's selected entry, as far as it fits.
bool shows_selected(DRAGLIST_TEXT& widget) {
    const char* entry = widget.get_name();
    if (entry == nullptr) return false;
    const int16_t width = widget.text_field->width;
    const std::size_t room = width > 1 ? std::size_t(width - 1) : 0;
    const char* shown = field_text(widget);
    return std::strlen(shown) == strnlen(entry, room) && std::strncmp(shown, entry, room) == 0;
}

// Keeps `top` where the selection is one of the rows shown.
void show_selection(LIST_TYPE& list) {
    if (list.selected < 0) return;
    if (list.top < 0 || list.top > list.selected) list.top = list.selected;
    if (list.selected - list.top >= list.lines) list.top = int16_t(list.selected - list.lines + 1);
}

// A drop-down of codes 0 to count - 1: the stored code selects its entry; a code the list
// has no entry for shows itself and selects the first entry.
void post_code(DRAGLIST_TEXT& widget, const int16_t code, const int16_t count) {
    LIST_TYPE& list = *widget.list;
    if (code >= 0 && code < count) {
        list.selected = code;
        show_selection(list);
        widget.change_text(widget.get_name());
    } else {
        char shown[16];
        std::snprintf(shown, sizeof shown, "? 0x%02X", unsigned(uint8_t(code)));
        list.selected = 0;
        list.top = 0;
        widget.change_text(shown);
    }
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

MAGICDEF_RECORD* shown_record() {
    if (current_record < 0 || current_record >= deffile.num_records ||
        current_record >= MAGICDEF_SLOTS)
        return nullptr;
    return deffile.records[current_record];
}

void clear_choices() {
    for (Choice& choice : choices) {
        choice.posted = choice.settled = -1;
        choice.posted_text[0] = choice.settled_text[0] = '\0';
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

    for (int16_t i = 0; i < ZQ_MATERIALS; ++i)
        material.add_dual_tail(material_names[i], i);
    for (int16_t i = 0; i < ZQ_MAGIC_TYPES; ++i)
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
}

void post_values() {
    char text[48];
    std::snprintf(text, sizeof text, "Record %3d of %3d ", current_record + 1, deffile.num_records);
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

    post_code(magic_type, int16_t(int8_t(record->magic_type)), ZQ_MAGIC_TYPES);
    post_code(material, int16_t(int8_t(record->material)), ZQ_MATERIALS);

    std::snprintf(text, sizeof text, "%d", record->uses);
    usage.change_text(text);
    std::snprintf(text, sizeof text, "0x%08X", unsigned(record->unknown));
    unknown1.change_text(text);

    item_group = record->item_group;
    item_subgroup = record->item_subgroup;
    const int16_t row = find_item(item_group, item_subgroup);
    if (row == -1) {
        std::snprintf(text, sizeof text, "? 0x%02X 0x%02X", unsigned(uint16_t(item_group)),
                      unsigned(uint16_t(item_subgroup)));
        type.change_text(text);
        set_typelist(-1);
    } else {
        type.change_text(item_types[row].name);
        set_typelist(row);
    }

    for (int i = 0; i < ZQ_ENCHANTMENTS; ++i) {
        const uint16_t slot = record->enchantments[i];
        if (slot == MAGICDEF_EMPTY_SLOT) {
            enchant[i].change_text("<none>");
        } else {
            const int32_t pair = magicdef_slot_to_pair(slot);
            const int16_t found = find_enchantment(pair);
            if (found == -1) {
                std::snprintf(text, sizeof text, "?? 0x%08lX",
                              static_cast<unsigned long>(static_cast<uint32_t>(pair)));
                enchant[i].change_text(text);
            } else {
                enchant[i].change_text(enchant_types[found].name);
            }
        }
        enchant_values[i] = slot;
    }

    for (Choice& choice : choices)
        remember(choice);
}

void get_values() {
    MAGICDEF_RECORD* record = shown_record();
    if (record == nullptr) return;

    // Only the text and its terminator are written: the bytes behind it stay, and a name
    // of all 32 characters keeps having none.
    const char* text = name.text ? name.text : "";
    const std::size_t length = strnlen(text, MAGICDEF_NAME_SIZE);
    std::memcpy(record->name, text, length);
    if (length < MAGICDEF_NAME_SIZE) record->name[length] = '\0';

    if (!untouched(magic_type_choice) && magic_type.get_name() != nullptr)
        record->magic_type = uint8_t(magic_type.get_value());
    if (!untouched(material_choice) && material.get_name() != nullptr)
        record->material = uint8_t(material.get_value());

    record->uses = int16_t(uint16_t(read_number(usage.text) & 0xFFFF));
    record->unknown = read_number(unknown1.text);

    for (int i = 0; i < ZQ_ENCHANTMENTS; ++i)
        record->enchantments[i] = enchant_values[i];

    // The stored pair stays until the user picks a type: a pair the table lacks, or one
    // the table shows as another row (a subgroup of -1 shows the group's first row).
    const int32_t value = type.get_value();
    if (untouched(type_choice) || value == -1 || type.get_name() == nullptr) {
        record->item_group = int8_t(item_group);
        record->item_subgroup = int8_t(item_subgroup);
    } else if (value >= 0 && value < ITEM_TYPES_END) {
        record->item_group = item_types[value].group;
        record->item_subgroup = item_types[value].subgroup;
    }
}

void set_typelist(const int16_t value) {
    LIST_TYPE& list = *type.list;
    int16_t position = 0;
    for (const DBLENTRY* entry = list.entries.head; entry != nullptr;
         entry = entry->next, ++position) {
        if (uint16_t(uint32_t(entry_value(*entry)) & 0xFFFF) == uint16_t(value)) {
            list.selected = position;
            list.top = position;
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
        const char* shown = field_text(widget);
        if (list.selected == choice.settled && std::strcmp(shown, choice.settled_text) == 0)
            continue;
        if (shows_selected(widget)) {
            // A choice: the field took the selected entry's name.
            choice.settled = list.selected;
            copy_text(choice.settled_text, shown);
        } else {
            // Dismissed: the field still shows the earlier choice.
            list.selected = choice.settled;
            show_selection(list);
        }
    }
}

uint32_t read_number(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    // One sign only, and the digits right after it.
    if (*p < '0' || *p > '9') return 0;
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = std::strtoull(p, &end, 0);
    if (end == p) return 0;
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    const uint32_t value = uint32_t(magnitude);
    return negative ? uint32_t(0u - value) : value;
}
