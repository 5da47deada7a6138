// A batch edit's pieces: the values read as the form reads them, the records a selection
// takes, and the line that tells what changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interchange/batch_edit.h"
#include "interchange/field_values.h"
#include "tables.h"

namespace {

using cli_test::fill;

// Zeroing alone would not give empty enchantments: a slot of 0 reads as type 0, subtype 0, so
// every slot is set to the empty marker after the fields are cleared.
MAGICDEF_RECORD blank_record() {
    MAGICDEF_RECORD r{};
    for (uint16_t& slot : r.enchantments)
        slot = MAGICDEF_EMPTY_SLOT;
    return r;
}

// The value a text gives a field, as the record shows it after the edit ("" when refused).
std::string value_after(const int field, const std::string& text, std::string& reason) {
    // The text goes through both halves of an edit, read_field_value and then apply_field_edit on
    // a blank record, so the result shows what the record's own field widths keep. For Uses, 70000
    // comes back as 4464, which is 70000 - 65536. An accepted empty name also returns "", so a
    // caller has to look at the reason to tell it from a refusal.
    FieldEdit edit;
    if (!read_field_value(field, text, edit, reason)) return "";
    // Cleared so that an accepted value ends with an empty reason, whatever the string held
    // before; the case table compares it with "".
    reason.clear();
    MAGICDEF_RECORD r = blank_record();
    apply_field_edit(r, edit);
    switch (field) {
    // The length has to come from magicdef_name_length, because a name of all 32 bytes has no
    // terminator to stop at.
    case FIELD_NAME: return std::string(r.name, magicdef_name_length(r));
    case FIELD_MAGIC_TYPE: return std::to_string(r.magic_type);
    // Both halves print as signed numbers, which is why "4,255" comes back as "4,-1".
    case FIELD_TYPE: return std::to_string(r.item_group) + "," + std::to_string(r.item_subgroup);
    case FIELD_USES: return std::to_string(r.uses);
    case FIELD_MATERIAL: return std::to_string(r.material);
    case FIELD_UNKNOWN: return std::to_string(r.unknown);
    default: {
        // Four hex digits and the terminator fit, since a slot is 16 bits wide. Anything not
        // handled above is taken for an enchantment field, so the index is right only for
        // FIELD_ENCHANTMENT and the nine fields after it.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", r.enchantments[field - FIELD_ENCHANTMENT]);
        return hex;
    }
    }
}

TEST(FieldNames, AreTheWordsOfTheCommandLine) {
    // The words stand in the order of the field constants and are indexed by them up to
    // FIELD_ENCHANTMENT. A field put in front of the enchantments needs its word added at the same
    // place here.
    const char* const words[] = {"name", "magic-type", "type", "uses", "material", "unknown"};
    for (int field = 0; field < FIELD_ENCHANTMENT; ++field) {
        // Both directions are checked, so a word printed for a field can be typed back to name the
        // same field.
        EXPECT_EQ(edit_field_name(field), words[field]);
        EXPECT_EQ(edit_field(words[field]), field);
    }
    // Enchantment words count from 1 while the fields count from 0, so "enchantment10" is the last
    // slot, at offset 9. The words below it lie just outside that range, or differ in case or
    // punctuation, and give -1.
    EXPECT_EQ(edit_field("enchantment1"), FIELD_ENCHANTMENT);
    EXPECT_EQ(edit_field("enchantment10"), FIELD_ENCHANTMENT + 9);
    for (const char* word :
         {"enchantment0", "enchantment11", "enchantment", "Uses", "magic_type", "item-type", ""})
        EXPECT_EQ(edit_field(word), -1) << word;
}

TEST(FieldValues, ReadAsTheFormReadsThemAndRefuseWhatItsListsLack) {
    const int E1 = FIELD_ENCHANTMENT;
    // Numbers follow C's prefixes: "010" is octal 8, and "09" is refused because 9 is no octal
    // digit. Range is checked before the value is narrowed: a byte such as a subtype may be given
    // signed or unsigned, so 255 is stored as -1 but 300 is refused. An enchantment slot holds its
    // type in the low byte and its subtype in the high one: "0,94" gives 5E00, as 94 is 0x5E, and
    // "21, 3" gives 0315, as 21 is 0x15.
    const struct {
        int field;
        const char* text;
        const char* value; // "" when refused
        // The whole message is compared, so a change of wording in the reader, or of a code it
        // lists for an ambiguous name, has to be made here too.
        const char* reason;
    } cases[] = {
        // Numbers as the form reads them; Uses keeps the low 16 bits.
        {FIELD_USES, "500", "500", ""},
        {FIELD_USES, "0x10", "16", ""},
        {FIELD_USES, "010", "8", ""},
        {FIELD_USES, "-5", "-5", ""},
        {FIELD_USES, "70000", "4464", ""},
        {FIELD_USES, " 7 ", "7", ""},
        {FIELD_USES, "12abc", "", "\"12abc\" is not a number"},
        {FIELD_USES, "abc", "", "\"abc\" is not a number"},
        {FIELD_USES, "", "", "\"\" is not a number"},
        {FIELD_USES, "09", "", "\"09\" is not a number"},
        {FIELD_USES, "1+1", "", "\"1+1\" is not a number"},
        {FIELD_USES, "99999999999", "", "\"99999999999\" is more than 32 bits"},
        {FIELD_UNKNOWN, "-1", "4294967295", ""},
        {FIELD_UNKNOWN, "0x80000001", "2147483649", ""},
        {FIELD_UNKNOWN, "4294967296", "", "\"4294967296\" is more than 32 bits"},
        // Names of the form's short lists, in either case, or the stored code.
        {FIELD_MAGIC_TYPE, "Regular", "0", ""},
        {FIELD_MAGIC_TYPE, "ext artifact", "2", ""},
        {FIELD_MAGIC_TYPE, "7", "7", ""},
        {FIELD_MAGIC_TYPE, "Artefact", "",
         "\"Artefact\" is none of Regular, Artifact, Ext Artifact, nor a code 0 to 255"},
        {FIELD_MATERIAL, "Daedric", "9", ""},
        {FIELD_MATERIAL, "EBONY", "7", ""},
        {FIELD_MATERIAL, "0x0C", "12", ""},
        {FIELD_MATERIAL, "256", "", "\"256\" is out of range (0 to 255)"},
        {FIELD_MATERIAL, "-1", "", "\"-1\" is out of range (0 to 255)"},
        // The Type list's names; a name three rows have is refused with their codes.
        {FIELD_TYPE, "Katana", "3,8", ""},
        {FIELD_TYPE, "  ring ", "25,2", ""},
        {FIELD_TYPE, "Short Shirt, closed", "12,24", ""},
        {FIELD_TYPE, "Random Magic Item", "4,-1", ""},
        {FIELD_TYPE, "2,6", "2,6", ""},
        {FIELD_TYPE, "40, 3", "40,3", ""},
        {FIELD_TYPE, "4,255", "4,-1", ""},
        {FIELD_TYPE, "300,1", "", "\"300\" is out of range (-128 to 255)"},
        {FIELD_TYPE, "Boots", "",
         "\"Boots\" names 3 item types, (2, 6), (6, 8) and (12, 6): give one as GROUP,SUBGROUP"},
        {FIELD_TYPE, "Eodoric", "",
         "\"Eodoric\" names 2 item types, (6, 5) and (12, 3): give one as GROUP,SUBGROUP"},
        {FIELD_TYPE, "Bots", "",
         "\"Bots\" is no item type of the form's Type list, nor GROUP,SUBGROUP"},
        {FIELD_TYPE, "? Unknown", "",
         "\"? Unknown\" is no item type of the form's Type list, nor GROUP,SUBGROUP"},
        // The picker's names, "none", TYPE,SUBTYPE or the stored slot.
        {E1, "Cast Used: Recall", "5E00", ""},
        {E1, "cast used: recall", "5E00", ""},
        {E1, "Extra Weight", "FF17", ""}, // the table spells it with a blank behind
        {E1, "Repair Objects", "FF08", ""},
        {E1, "none", "FFFF", ""},
        {E1, "<none>", "FFFF", ""},
        {E1, "0,94", "5E00", ""},
        {E1, "0x5E00", "5E00", ""},
        {E1, "-1", "FFFF", ""},
        {E1 + 9, "21, 3", "0315", ""},
        {E1, "65536", "", "\"65536\" is out of range (-32768 to 65535)"},
        {E1, "0,300", "", "\"300\" is out of range (-128 to 255)"},
        {E1, "Cast Used: Spell Absorb?", "",
         "\"Cast Used: Spell Absorb?\" names 3 enchantments, (0, 47), (1, 47) and (2, 47): give "
         "one as TYPE,SUBTYPE"},
        {E1, "Masque of Clavicus", "",
         "\"Masque of Clavicus\" names 2 enchantments, (26, 5) and (-1, 0): give one as "
         "TYPE,SUBTYPE"},
        {E1, "Fireball", "",
         "\"Fireball\" is no enchantment of the picker's list, nor none, TYPE,SUBTYPE or a stored "
         "slot"},
        // Names in UTF-8, as code page 437, 32 bytes at most.
        {FIELD_NAME, "Katana of Frost", "Katana of Frost", ""},
        {FIELD_NAME, "R\xC3\xA9ng", "R\x82ng", ""},
        {FIELD_NAME, "", "", ""},
        {FIELD_NAME, "12345678901234567890123456789012", "12345678901234567890123456789012", ""},
        {FIELD_NAME, "123456789012345678901234567890123", "",
         "\"123456789012345678901234567890123\" is 33 bytes in code page 437, more than the 32 "
         "of a name"},
        {FIELD_NAME, "Fl\xE2\x82\xACme", "",
         "\"Fl\xE2\x82\xACme\" holds U+20AC, which code page 437 lacks"},
        {FIELD_NAME, "Bad\xFF", "", "\"Bad\\xFF\" is not UTF-8"},
        {FIELD_NAME, "Long\xC0\xAF", "", "\"Long\\xC0\\xAF\" is not UTF-8"}, // overlong
        {FIELD_NAME, "Cut\xC3", "", "\"Cut\\xC3\" is not UTF-8"},
        {FIELD_NAME, "Half\xED\xA0\x80", "", "\"Half\\xED\\xA0\\x80\" is not UTF-8"}, // a surrogate
    };
    // Value and reason are checked together because neither is enough alone: the empty name is
    // accepted with the value "", which is also what a refusal returns.
    for (const auto& c : cases) {
        std::string reason;
        const std::string value = value_after(c.field, c.text, reason);
        EXPECT_EQ(value, c.value) << edit_field_name(c.field) << "=" << c.text;
        EXPECT_EQ(reason, c.reason) << edit_field_name(c.field) << "=" << c.text;
    }
}

TEST(FieldValues, NamesMatchNoEntryThatDiffersBeyondCaseAndEndBlanks) {
    // The near misses are a blank inside the word, a text that is only the beginning of an entry,
    // an entry with more text after it, and a blank missing after a colon. Taking the closest
    // entry for any of them would write a value nobody asked for into a whole selection.
    std::string reason;
    FieldEdit edit;
    EXPECT_FALSE(read_field_value(FIELD_MATERIAL, "Dae dric", edit, reason));
    EXPECT_FALSE(read_field_value(FIELD_TYPE, "Katan", edit, reason));
    EXPECT_FALSE(read_field_value(FIELD_TYPE, "Katana x", edit, reason));
    EXPECT_FALSE(read_field_value(FIELD_ENCHANTMENT, "Cast Used:Recall", edit, reason));
}

// A name is written as the form writes it: its text and terminator, the bytes behind
// staying, and a name of all 32 bytes without a terminator.
TEST(FieldValues, ANameKeepsTheBytesBehindIt) {
    MAGICDEF_RECORD r = blank_record();
    // 15 bytes are the text without its terminator; the zeros of the blank record end the name.
    std::memcpy(r.name, "Katana of Flame", 15);
    // A marker in the last byte, far behind the text, shows whether the edit clears the rest of
    // the field.
    r.name[31] = 'Z';
    FieldEdit edit;
    std::string reason;
    ASSERT_TRUE(read_field_value(FIELD_NAME, "Axe", edit, reason));
    apply_field_edit(r, edit);
    // All 32 bytes are compared, since a comparison as C strings would stop after "Axe". The new
    // text and its terminator cover bytes 0 to 3, so "na of Flame" remains from byte 4 on, then
    // zeros, then the marker in byte 31.
    EXPECT_EQ(std::string(r.name, 32),
              std::string("Axe\0na of Flame", 15) + std::string(16, '\0') + "Z");
    // Now the text fills the field, so the marker is overwritten and no terminator is written past
    // the end.
    ASSERT_TRUE(read_field_value(FIELD_NAME, std::string(32, 'N'), edit, reason));
    apply_field_edit(r, edit);
    EXPECT_EQ(std::string(r.name, 32), std::string(32, 'N'));
    // Every other field is the value alone.
    ASSERT_TRUE(read_field_value(FIELD_ENCHANTMENT + 3, "Cast Used: Recall", edit, reason));
    // Copied after the name edits, so that the enchantment is the one thing that can differ in the
    // loop below.
    MAGICDEF_RECORD before = r;
    apply_field_edit(r, edit);
    for (int field = 0; field < RECORD_FIELDS; ++field)
        EXPECT_EQ(same_field(before, r, field, true), field != FIELD_ENCHANTMENT + 3) << field;
}

TEST(RecordRanges, NumbersAndRangesFromOne) {
    // Two questions are asked of each word. is_record_range looks at its shape, which tells a
    // selection from another argument such as a file name; read_record_range then judges the
    // numbers. "0" and "9-3" therefore have the shape and are still refused, each with a reason of
    // its own.
    const struct {
        const char* word;
        bool shape;
        // Compared after a successful read; the zeros in refused cases are placeholders. A number
        // of twenty digits is read as 100000 instead of overflowing, and is left for
        // select_records to refuse against the table.
        int first, last;
        const char* reason;
    } cases[] = {
        {"3", true, 3, 3, ""},
        {"3-9", true, 3, 9, ""},
        {"007", true, 7, 7, ""},
        {"4-4", true, 4, 4, ""},
        {"0", true, 0, 0, "records count from 1"},
        {"0-3", true, 0, 0, "records count from 1"},
        {"9-3", true, 0, 0, "the range runs backwards"},
        {"99999999999999999999", true, 100000, 100000, ""},
        {"3-", false, 0, 0, "not a record number or range"},
        {"-3", false, 0, 0, "not a record number or range"},
        {"3-4-5", false, 0, 0, "not a record number or range"},
        {"3,4", false, 0, 0, "not a record number or range"},
        {"x", false, 0, 0, "not a record number or range"},
        {"", false, 0, 0, "not a record number or range"},
        {"MAGIC.DEF", false, 0, 0, "not a record number or range"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_record_range(c.word), c.shape) << c.word;
        RecordRange range;
        std::string reason;
        const bool read = read_record_range(c.word, range, reason);
        // A case is expected to be read exactly when its reason is empty, so the table needs no
        // separate column for success.
        EXPECT_EQ(read, c.reason[0] == '\0') << c.word;
        EXPECT_EQ(reason, c.reason) << c.word;
        if (read) {
            EXPECT_EQ(range.first, c.first) << c.word;
            EXPECT_EQ(range.last, c.last) << c.word;
        }
    }
}

TEST(NamePatterns, MatchAsTheShellMatchesFileNames) {
    // A pattern has to cover the whole name: "*Blade" does not take "Ebony Blades". Stars may
    // match nothing, and the matcher must try other places for them: "*a*a*a*" finds the three
    // letters of "banana", while a fourth "a" in the pattern finds none left. A backslash makes
    // the next character literal, and one at the end stands for itself.
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"Ring of *", "Ring of Namira", true},
        {"Ring of *", "Ring of ", true},
        {"Ring of *", "Ring of", false},
        {"Ring of *", "ring of Namira", false}, // letters in their own case
        {"%it of *", "%it of Sparks", true},
        {"*of*", "Ring of Namira", true},
        {"*", "", true},
        {"", "", true},
        {"", "x", false},
        {"?", "x", true},
        {"?", "", false},
        {"??", "x", false},
        {"*a*a*a*", "banana", true},
        {"*a*a*a*a*", "banana", false},
        {"*Blade", "Ebony Blade", true},
        {"*Blade", "Ebony Blades", false},
        {"[RW]ing*", "Wing", true},
        {"[RW]ing*", "King", false},
        {"[!RW]ing", "King", true},
        {"[^RW]ing", "Ring", false},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[]]", "]", true},
        {"[!]]", "a", true},
        {"[x", "[x", true}, // no closing bracket: itself
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"a\\", "a\\", true},
        {"R\x82ng", "R\x82ng", true}, // a byte of code page 437 is one character
        {"R?ng", "R\x82ng", true},
        {"[\x80-\x9F]*", "\x82tude", true},
    };
    // The length is passed on its own because a record's name may fill its 32 bytes without a
    // terminator; strlen serves here because the case names are C strings.
    for (const auto& c : cases)
        EXPECT_EQ(name_matches(c.pattern, c.name, std::strlen(c.name)), c.matches)
            << c.pattern << " against " << c.name;
}

TEST(Selection, EachKindNarrowsTheOthers) {
    MagicDefFile file;
    fill(file, "Ring.0 Ring.0 Axe Ring-of-X Axe-of-X Wand");
    MAGICDEF_TYPE& t = file.table;
    // Indexes 1 and 4 are records 2 and 5, the two of magic type 1 that the cases below look for.
    t.records[1]->magic_type = 1;
    t.records[4]->magic_type = 1;
    // Turns the indexes found into record numbers from 1, joined by blanks. It expects success
    // every time, so a selection that matches nothing gives "" and is not an error.
    const auto selected = [&](const RecordSelection& s) {
        std::vector<int16_t> out;
        std::string reason;
        EXPECT_TRUE(select_records(t, s, out, reason)) << reason;
        std::string text;
        for (const int16_t i : out)
            text += (text.empty() ? "" : " ") + std::to_string(i + 1);
        return text;
    };
    // With no condition set nothing is narrowed, so the whole table is taken.
    RecordSelection all;
    EXPECT_EQ(selected(all), "1 2 3 4 5 6");
    RecordSelection numbers;
    // Ranges add up, unlike the other kinds. Record 3 lies in two of them and is taken once, and
    // the result follows the table's order, not the order of the ranges.
    numbers.ranges = {{2, 3}, {5, 5}, {3, 4}}; // the numbers given, together
    EXPECT_EQ(selected(numbers), "2 3 4 5");
    RecordSelection by_name;
    by_name.patterns = {"*-of-X"};
    EXPECT_EQ(selected(by_name), "4 5");
    // "Axe*" alone would take records 3 and 5; together with "*-of-X" only 5 is left.
    by_name.patterns.push_back("Axe*"); // each pattern narrows
    EXPECT_EQ(selected(by_name), "5");
    RecordSelection by_type;
    by_type.magic_types = {1};
    EXPECT_EQ(selected(by_type), "2 5");
    // The type gives records 2 and 5 and the range 1 to 4, so record 2 is what they share.
    by_type.ranges = {{1, 4}};
    EXPECT_EQ(selected(by_type), "2");
    // Wand is record 6, outside the range and of another type, so nothing is left.
    by_type.patterns = {"Wand"};
    EXPECT_EQ(selected(by_type), "");
    by_type = RecordSelection{};
    // Several magic types narrow like patterns do. A record has a single type, so none can be both
    // 0 and 1.
    by_type.magic_types = {0, 1};
    EXPECT_EQ(selected(by_type), "");

    // A number beyond the table is no selection to narrow: it is refused.
    for (const RecordRange range : {RecordRange{7, 7}, RecordRange{5, 9}, RecordRange{9, 12}}) {
        RecordSelection beyond;
        // The first range is valid, and must not let the selection through with the missing
        // records dropped.
        beyond.ranges = {{1, 1}, range};
        std::vector<int16_t> out;
        std::string reason;
        EXPECT_FALSE(select_records(t, beyond, out, reason));
        // The message names the first number that is missing: 9-12 gives 9, since the range starts
        // beyond the six records, while 5-9 starts inside and also gives 9, its end.
        EXPECT_EQ(reason, "record " + std::to_string(range.first > 6 ? range.first : range.last) +
                              " is not in the file, which has 6 records");
    }
}

TEST(ChangeLines, OneLineARecordWithTheValuesAsDiffShowsThem) {
    MAGICDEF_RECORD before = blank_record(), after = blank_record();
    std::memcpy(before.name, "Katana of Flame", 15);
    std::memcpy(after.name, "Katana of Flame", 15);
    // Equal records give an empty line, so a caller can tell that an edit changed nothing. The
    // index counts from 0 and the text from 1: 23 is shown as record 24.
    EXPECT_EQ(change_line(23, before, after, true), "");
    after.uses = 500;
    after.material = 9;
    // Index 1 is shown as Enchantment 2. The low byte 0 is the type and the high byte 0x5E the
    // subtype 94, which gives (0, 94).
    after.enchantments[1] = 0x5E00;
    EXPECT_EQ(change_line(23, before, after, true),
              "Record 24 \"Katana of Flame\": Uses: 0 -> 500; Material: Iron (0) -> Daedric (9); "
              "Enchantment 2: <none> (-1, -1) -> Cast Used: Recall (0, 94)");
    // A shorter name leaves the old one's end behind it, which a MAGIC.DEF keeps and a
    // JSON does not.
    MAGICDEF_RECORD renamed = before;
    FieldEdit edit;
    std::string reason;
    ASSERT_TRUE(read_field_value(FIELD_NAME, "Katana", edit, reason));
    apply_field_edit(renamed, edit);
    // The record is called by its name from before the edit, so the line can be matched with the
    // file as it was.
    EXPECT_EQ(change_line(0, before, renamed, false),
              "Record 1 \"Katana of Flame\": Name: Katana of Flame -> Katana");
    // The bytes listed start at the terminator. "Katana" takes bytes 0 to 5, so byte 6 turns from
    // a blank into 00, "of Flame" stays in bytes 7 to 14 and 17 zeros follow, 26 bytes in all.
    // Before the edit there were only zeros behind the name, which is shown as none.
    EXPECT_EQ(change_line(0, before, renamed, true),
              "Record 1 \"Katana of Flame\": Name: Katana of Flame -> Katana; Behind the name: "
              "none -> 00 6F 66 20 46 6C 61 6D 65 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
              "00");
}

} // namespace
