// MAGIC.DEF as Daggerfall Unity's MagicItemTemplates JSON: the exact layout of an export,
// the way back byte for byte, and JSON that must be refused with the place of its fault.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/format.h"
#include "interchange/json.h"
#include "interchange/table_file.h"
#include "magicdef_bytes.h"

namespace {

using cli_test::file_of;
using cli_test::MagicDefTest;
using cli_test::Record;

// One enchantment slot laid out as the export lays it out, twelve spaces deep. The type goes in as
// raw JSON text, so a name must bring its own quotes ("\"None\"") while a code without a name is
// passed bare ("30"). Only the last slot of an array leaves out the comma.
std::string slot(const std::string& type, const int param, const bool last = false) {
    return "            {\n                \"type\": " + type +
           ",\n                \"param\": " + std::to_string(param) + "\n            }" +
           (last ? "\n" : ",\n");
}

// A record of every odd kind: code page 437 and control characters in the name and
// bytes behind its terminator, codes that have no name, the ends of every range.
Record odd_record() {
    // A slot word holds the type in its low byte and the parameter in its high byte, both signed:
    // 0x16FF is type -1 with 22, 0x0315 is type 21 with 3, 0x801E is type 30 with -128. The name
    // is built with its length, 12, because a plain C string would stop at the zero inside it and
    // lose XYZ.
    return {
        .magic_type = 7,
        .group = 0xFF,
        .subgroup = 0xFF,
        .slots = {0x16FF, 0x5E00, 0x0315, 0x801E, 0x7F1A, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        .uses = 0xFFFF,
        .unknown = 0x80000001,
        .material = 200,
        .name_bytes = std::string("Caf\x82 \x01\x09\x7F\0XYZ", 12)};
}

// The counterpart of odd_record: the name fills its field to the last byte, so a reader that looks
// for a terminator would run on into the magic type. Uses and unknown are the largest positive
// signed values, where odd_record has negative ones.
Record full_name_record() {
    Record r;
    r.name_bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"; // all 32 bytes, no terminator
    r.magic_type = 2;
    r.group = 25;
    r.subgroup = 2;
    // All bits set is type -1 with parameter -1, which the export writes as "None" and -1.
    for (uint16_t& s : r.slots)
        s = 0xFFFF;
    r.uses = 0x7FFF;
    r.unknown = 0x7FFFFFFF;
    r.material = 0;
    return r;
}

// The two directions that the tests join into round trips: exported goes from file bytes through a
// loaded table to JSON, imported from JSON through a table and a saved file back to bytes.
// Comparing whole files also covers what the save adds around the records, such as their count.
class JsonTest : public MagicDefTest {
  protected:
    // Both helpers return a string, so they can use only EXPECT checks: an ASSERT returns without
    // a value and would not compile here. A failed check is recorded and the helper still runs to
    // its end, so a comparison in the caller may fail as a consequence.
    std::string exported(const std::string& bytes) {
        MagicDefFile file;
        load(bytes, file);
        // An empty refusal means the table can be exported. It is asked before export_json, which
        // gives back only the text.
        EXPECT_EQ(export_refusal(file), "");
        return export_json(file.table);
    }

    // Imports `json` and saves the table as the editor saves it; the file's bytes.
    std::string imported(const std::string& json) {
        // A fresh table for each import, so that the saved bytes can come only from this JSON.
        MAGICDEF_TYPE table;
        JsonRefusal refusal;
        EXPECT_TRUE(import_json(json, table, refusal))
            << refusal.message << " at byte " << refusal.offset;
        // Every call writes the same file name, so the bytes are read back before returning and a
        // later call may overwrite the file.
        const std::string out = dir.file("imported.def");
        EXPECT_TRUE(table.save(out.c_str()));
        return read_whole_file(out);
    }
};

TEST_F(JsonTest, ExportIsTheEnginesLayout) {
    const std::string expected = "[\n"
                                 "    {\n"
                                 "        \"index\": 4,\n"
                                 "        \"name\": \"Caf\\u00e9 \\u0001\\u0009\\u007f\",\n"
                                 "        \"type\": 7,\n"
                                 "        \"group\": 255,\n"
                                 "        \"groupIndex\": 255,\n"
                                 "        \"enchantments\": [\n" +
                                 slot("\"None\"", 22) + slot("\"CastWhenUsed\"", 94) +
                                 slot("\"HealthLeech\"", 3) + slot("30", -128) +
                                 slot("\"SpecialArtifactEffect\"", 127) + slot("\"None\"", -1) +
                                 slot("\"None\"", -1) + slot("\"None\"", -1) +
                                 slot("\"None\"", -1) + slot("\"None\"", -1, true) +
                                 "        ],\n"
                                 "        \"uses\": -1,\n"
                                 "        \"value\": -2147483647,\n"
                                 "        \"material\": 200\n"
                                 "    },\n"
                                 "    {\n"
                                 "        \"index\": 66,\n"
                                 "        \"name\": \"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\",\n"
                                 "        \"type\": \"ArtifactClass2\",\n"
                                 "        \"group\": 25,\n"
                                 "        \"groupIndex\": 2,\n"
                                 "        \"enchantments\": [\n";
    // The ten equal slots of the second record; the one at i == 9 closes the list without a comma.
    std::string second;
    for (int i = 0; i < 10; ++i)
        second += slot("\"None\"", -1, i == 9);
    // The largest signed values come out unchanged, and the document ends in a newline behind its
    // bracket.
    const std::string tail = "        ],\n"
                             "        \"uses\": 32767,\n"
                             "        \"value\": 2147483647,\n"
                             "        \"material\": 0\n"
                             "    }\n"
                             "]\n";
    // The expected text breaks off at the opening of the second record's slots, so the three
    // pieces must be joined in this order.
    EXPECT_EQ(exported(file_of({odd_record(), full_name_record()})), expected + second + tail);
}

// With no records the brackets share one line, with no line break between them.
TEST_F(JsonTest, ExportOfNoRecordsIsAnEmptyArray) {
    EXPECT_EQ(exported(file_of({})), "[]\n");
}

// Enchantment names cover -1 to 26 and magic item types 0 to 2. One step beyond either end must
// give a null pointer, not an entry from outside the names; the export writes such codes as
// numbers, as with 30 and 7 in the layout test.
TEST_F(JsonTest, TypeNamesEndWhereTheirCodesDo) {
    EXPECT_STREQ(enchantment_type_json_name(-1), "None");
    EXPECT_STREQ(enchantment_type_json_name(26), "SpecialArtifactEffect");
    EXPECT_EQ(enchantment_type_json_name(-2), nullptr);
    EXPECT_EQ(enchantment_type_json_name(27), nullptr);
    EXPECT_STREQ(magic_item_type_json_name(2), "ArtifactClass2");
    EXPECT_EQ(magic_item_type_json_name(-1), nullptr);
    EXPECT_EQ(magic_item_type_json_name(3), nullptr);
}

TEST_F(JsonTest, ImportOfExportIsTheDemoFileByteForByte) {
    const std::string demo =
        read_whole_file(std::string(ZARQUEL_SOURCE_DIR) + "/demo/ARENA2/MAGIC.DEF");
    // Four bytes are the count alone, so a larger file is required: an empty one could come back
    // unchanged without a single record having been tried. ASSERT stops the test here, before the
    // bytes are loaded.
    ASSERT_GT(demo.size(), 4u);
    EXPECT_EQ(imported(exported(demo)), demo);
}

TEST_F(JsonTest, ImportOfExportKeepsAllButTheBytesBehindANamesEnd) {
    Record odd = odd_record();
    // The original bytes are made before the name is changed below, as both files come from the
    // same Record.
    const std::string original = file_of({odd, full_name_record()});
    // The first eight bytes are the name up to its terminator. XYZ behind it never reaches the
    // JSON, so the import cannot restore it; every other field must return as it was.
    odd.name_bytes = std::string("Caf\x82 \x01\x09\x7F", 8); // zeros behind the end
    EXPECT_EQ(imported(exported(original)), file_of({odd, full_name_record()}));
}

TEST_F(JsonTest, EveryCodePage437CharacterComesBack) {
    // Codes 1 to 255 in names of 31, 32 and 32 characters, and the last construction.
    std::vector<Record> records;
    // Eight records start at 1, 33, 65 and so on to 225. The first seven hold 32 characters each
    // and the last holds 225 to 255, which is 31. Code 0 is left out because it would end a name.
    for (int first = 1; first < 256; first += 32) {
        Record r;
        // The name must start empty, whatever a new Record holds, or the codes would be added
        // behind other text.
        r.name_bytes.clear();
        // The counter is an int, since one of eight bits could never reach 256 and the loop would
        // not end.
        for (int c = first; c < first + 32 && c < 256; ++c)
            r.name_bytes += char(c);
        records.push_back(r);
    }
    const std::string original = file_of(records);
    const std::string json = exported(original);
    // Characters outside ASCII and control characters must both arrive as escapes. The test holds
    // whether char is signed or not: a byte from 0x80 up is either negative, and below 0x20, or
    // above 0x7F. DEL itself is excluded too, so it has to be escaped.
    for (const char ch : json)
        ASSERT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << "not ASCII: " << int(uint8_t(ch));
    EXPECT_EQ(imported(json), original);
}

TEST_F(JsonTest, ImportTakesWhatTheFieldsHold) {
    // Numbers where names are usual, any index, the ends of each range, any layout.
    const std::string json =
        "[{\"name\":\"\\u263a\\u00e9\",\"type\":2,\"group\":0,\"groupIndex\":255,"
        "\"enchantments\":[{\"type\":-128,\"param\":-128},{\"param\":127,\"type\":127},"
        "{\"type\":\"SoulBound\",\"param\":0},{\"type\":\"None\",\"param\":-1},"
        "{\"type\":-1,\"param\":-1},{\"type\":\"None\",\"param\":-1},"
        "{\"type\":\"None\",\"param\":-1},{\"type\":\"None\",\"param\":-1},"
        "{\"type\":\"None\",\"param\":-1},{\"type\":\"None\",\"param\":-1}],"
        "\"uses\":-32768,\"value\":-2147483648,\"material\":255,\"index\":{\"any\":[1]}}]";
    const Record r = {
        .magic_type = 2,
        .group = 0,
        .subgroup = 255,
        .slots = {0x8080, 0x7F7F, 0x000F, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        .uses = 0x8000,
        .unknown = 0x80000000,
        .material = 255,
        .name_bytes = std::string("\x01\x82", 2)};
    EXPECT_EQ(imported(json), file_of({r}));
    // A UTF-8 byte order mark and white space around or inside the array are accepted.
    EXPECT_EQ(imported("\xEF\xBB\xBF [ ]\n"), file_of({}));
}

// A record of the JSON form, one field a line from the third line of the document on,
// so that a value's place is plain: the name on line 3, the type on 4, the group on 5,
// the slots on 7, the uses on 8, the material on 10; a value starts after "    "key": ".
struct RecordJson {
    // These are pieces of raw JSON, not values: text() pastes them in unchecked, which lets a test
    // put a number where a text belongs. An empty enchantments stands for ten slots of None.
    std::string name = "\"Ring\"", type = "0", group = "25", enchantments = "", uses = "0";
    std::string extra; // more members, after the material

    // A record takes ten lines when extra is empty. No index is written, so each import that
    // succeeds from this text also shows that the index may be missing.
    std::string text() const {
        std::string slots = enchantments;
        if (slots.empty()) slots = slots_with("{\"type\": \"None\", \"param\": -1}");
        return "  {\n    \"name\": " + name + ",\n    \"type\": " + type +
               ",\n    \"group\": " + group +
               ",\n    \"groupIndex\": 2,\n    \"enchantments\": " + slots +
               ",\n    \"uses\": " + uses + ",\n    \"value\": 0,\n    \"material\": 0" + extra +
               "\n  }";
    }
    std::string document() const { return "[\n" + text() + "\n]"; }

    // Ten slots on one line, the first as given; it starts at column 22 of its line.
    static std::string slots_with(const std::string& first, const int count = 10) {
        // The count includes the first slot, hence the loop from 1: a count of 9 or 11 gives an
        // array of the wrong length with all its slots well formed.
        std::string s = "[" + first;
        for (int i = 1; i < count; ++i)
            s += ", {\"type\": \"None\", \"param\": -1}";
        return s + "]";
    }
};

// The record with one field's text replaced.
RecordJson with(std::string RecordJson::*field, const std::string& text) {
    // Starts from a valid record, so the replaced field is the only thing an import can object to.
    // The record is returned, not its text, so that callers can choose text() to build longer
    // documents or document() for a whole one.
    RecordJson r;
    r.*field = text;
    return r;
}
RecordJson with_first_slot(const std::string& slot, const int count = 10) {
    return with(&RecordJson::enchantments, RecordJson::slots_with(slot, count));
}

// A document to refuse, with the exact message and the place, counted from one, to which the
// refusal's offset must lead.
struct Hostile {
    std::string json;
    std::size_t line, column;
    std::string message;
};

TEST_F(JsonTest, HostileJsonIsRefusedWithItsPlace) {
    const std::string many = [] {
        std::string s = "[";
        for (int i = 0; i < 257; ++i)
            s += std::string(i ? ",\n" : "") + RecordJson().text();
        return s + "]";
    }();
    // An unknown name is answered with all the valid ones in the order of their codes, from None
    // at -1 to SpecialArtifactEffect at 26.
    const std::string all_types =
        "None, CastWhenUsed, CastWhenHeld, CastWhenStrikes, ExtraSpellPts, PotentVs, "
        "RegensHealth, VampiricEffect, IncreasedWeightAllowance, RepairsObjects, AbsorbsSpells, "
        "EnhancesSkill, FeatherWeight, StrengthensArmor, ImprovesTalents, GoodRepWith, "
        "SoulBound, ItemDeteriorates, UserTakesDamage, VisionProblems, WalkingProblems, "
        "LowDamageVs, HealthLeech, BadReactionsFrom, ExtraWeight, WeakensArmor, BadRepWith, "
        "SpecialArtifactEffect";
    // The place follows the kind of refusal. A bad value is reported at its first character, an
    // unknown or repeated field at its key, and a missing field at the opening brace of its
    // object. A wrong number of slots is reported at the array, column 21. Within a slot, the type
    // value is at 22 + 9 = 31 and the param value at 22 + 21 = 43. Of forty nested brackets, the
    // 33rd is the first beyond 32 levels.
    const Hostile cases[] = {
        // Not JSON at all: the parser's own words, at the character it stopped on.
        {"", 1, 1,
         "malformed JSON: syntax error while parsing value - unexpected end of input; expected "
         "'[', '{', or a literal"},
        {"[\n  {\"name\": \"x\",}\n]", 2, 16,
         "malformed JSON: syntax error while parsing object key - unexpected '}'; expected "
         "string literal"},
        {"[1 2]", 1, 4,
         "malformed JSON: syntax error while parsing array - unexpected number literal; "
         "expected ']'"},
        {"[] []", 1, 4,
         "malformed JSON: syntax error while parsing value - unexpected '['; expected end of "
         "input"},
        {"[\"\xC3\"]", 1, 4,
         "malformed JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 "
         "byte; last read: '\"\\xC3\"'"},
        {"[// note\n]", 1, 2,
         "malformed JSON: syntax error while parsing value - invalid literal; last read: '[/'"},
        {"[\n" + RecordJson().text(), 11, 4,
         "malformed JSON: syntax error while parsing array - unexpected end of input; expected "
         "']'"},
        {std::string(40, '[') + std::string(40, ']'), 1, 33, "nested deeper than 32 levels"},
        // JSON, but not of records.
        {"{\"records\": []}", 1, 1, "the JSON is an object, not an array of records"},
        {"[\n  5\n]", 2, 3, "record 1: 5 is not an object"},
        // Ten lines a record, the first behind the bracket: the 257th opens line 2561.
        {many, 2561, 3, "257 records, more than the 256 a MAGIC.DEF can take"},
        {"[\n" + RecordJson().text() + ",\n" +
             with(&RecordJson::extra, ",\n    \"name\": \"B\"").text() + "\n]",
         21, 5, "record 2: field \"name\" given twice"},
        {with(&RecordJson::extra, ",\n    \"Name\": \"B\"").document(), 11, 5,
         "record 1: unknown field \"Name\""},
        {"[{\"name\": \"A\", \"group\": 1}]", 1, 2, "record 1: no field \"type\""},
        // Names.
        {with(&RecordJson::name, "5").document(), 3, 13, "record 1, name: 5 is not a text"},
        {with(&RecordJson::name, "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\"").document(), 3, 13,
         "record 1, name: \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\" is 33 bytes in code page 437, "
         "more than the 32 of a name"},
        {with(&RecordJson::name, "\"\\u00e9\\u20ac\"").document(), 3, 13,
         "record 1, name: \"\\u00e9\\u20ac\" holds U+20AC, which code page 437 lacks"},
        {with(&RecordJson::name, "\"a\\u0000b\"").document(), 3, 13,
         "record 1, name: \"a\\u0000b\" holds U+0000, which would end the name"},
        // Codes and numbers.
        {with(&RecordJson::type, "\"Regular\"").document(), 4, 13,
         "record 1, type: \"Regular\" is none of RegularMagicItem, ArtifactClass1, "
         "ArtifactClass2"},
        {with(&RecordJson::type, "256").document(), 4, 13,
         "record 1, type: 256 is out of range (0 to 255)"},
        {with(&RecordJson::type, "true").document(), 4, 13,
         "record 1, type: true is neither a name nor a number"},
        {with(&RecordJson::group, "-1").document(), 5, 14,
         "record 1, group: -1 is out of range (0 to 255)"},
        {with(&RecordJson::group, "2.5").document(), 5, 14,
         "record 1, group: 2.5 is not a whole number"},
        {with(&RecordJson::group, "1e2").document(), 5, 14,
         "record 1, group: 1e2 is not a whole number"},
        {with(&RecordJson::group, "\"3\"").document(), 5, 14,
         "record 1, group: \"3\" is not a whole number"},
        {with(&RecordJson::group, "null").document(), 5, 14,
         "record 1, group: null is not a whole number"},
        {with(&RecordJson::group, "99999999999999999999999").document(), 5, 14,
         "record 1, group: 99999999999999999999999 is out of range (0 to 255)"},
        {with(&RecordJson::uses, "32768").document(), 8, 13,
         "record 1, uses: 32768 is out of range (-32768 to 32767)"},
        {with(&RecordJson::uses, "-32769").document(), 8, 13,
         "record 1, uses: -32769 is out of range (-32768 to 32767)"},
        // Enchantment slots.
        {with(&RecordJson::enchantments, "{}").document(), 7, 21,
         "record 1, enchantments: an object is not an array"},
        {with_first_slot("{\"type\": \"None\", \"param\": -1}", 9).document(), 7, 21,
         "record 1, enchantments: 9 slots, not 10"},
        {with_first_slot("{\"type\": \"None\", \"param\": -1}", 11).document(), 7, 21,
         "record 1, enchantments: 11 slots, not 10"},
        {with_first_slot("null").document(), 7, 22,
         "record 1, enchantment 1: null is not an object"},
        {with_first_slot("{\"type\": \"Nothing\", \"param\": 0}").document(), 7, 31,
         "record 1, enchantment 1 type: \"Nothing\" is none of " + all_types},
        {with_first_slot("{\"type\": -129, \"param\": 0}").document(), 7, 31,
         "record 1, enchantment 1 type: -129 is out of range (-128 to 127)"},
        {with_first_slot("{\"type\": 0, \"param\": 128}").document(), 7, 43,
         "record 1, enchantment 1 param: 128 is out of range (-128 to 127)"},
        {with_first_slot("{\"type\": 0}").document(), 7, 22,
         "record 1, enchantment 1: no field \"param\""},
        {with_first_slot("{\"type\": 0, \"param\": 0, \"x\": 1}").document(), 7, 46,
         "record 1, enchantment 1: unknown field \"x\""},
    };
    // This makes 100001 zeros in two arrays, all on one line, with zero n at column 3 + 2 * (n -
    // 1). The two arrays and 99998 zeros make up the 100000 values allowed, so the next zero is
    // the one refused.
    std::string flood = "[[";
    for (int i = 0; i < 100000; ++i)
        flood += "0,";
    flood += "0]]";
    const Hostile floods[] = {
        // Far more values than records take: refused at the one past the count, with the
        // two arrays counted: the 99999th zero, at column 3 + 2 * 99998.
        {flood, 1, 3 + 2 * 99998, "more than 100000 values, more than any MAGIC.DEF has"},
    };
    for (const Hostile& c : floods) {
        MAGICDEF_TYPE table;
        JsonRefusal refusal;
        EXPECT_FALSE(import_json(c.json, table, refusal));
        EXPECT_EQ(refusal.message, c.message);
        // Only the column is compared, since the text has a single line.
        EXPECT_EQ(text_position(c.json, refusal.offset).column, c.column);
    }
    for (const Hostile& c : cases) {
        MAGICDEF_TYPE table;
        JsonRefusal refusal;
        EXPECT_FALSE(import_json(c.json, table, refusal)) << c.json;
        EXPECT_EQ(refusal.message, c.message) << c.json;
        // The refusal carries a byte offset into the JSON; text_position turns it into the line
        // and column that the cases state.
        const TextPosition at = text_position(c.json, refusal.offset);
        EXPECT_EQ(at.line, c.line) << c.message;
        EXPECT_EQ(at.column, c.column) << c.message;
        // This holds even when the trouble comes late: in the case of the name given twice, record
        // 1 is valid and must still not be left in the table.
        EXPECT_EQ(table.num_records, 0) << "a refused import leaves nothing behind";
    }
}

TEST_F(JsonTest, ValueFieldHoldsSigned32Bits) {
    // One beyond each end of the range. The ends themselves are taken: -2147483648 in
    // ImportTakesWhatTheFieldsHold and 2147483647 in the round trip of full_name_record.
    for (const char* value : {"2147483648", "-2147483649"}) {
        std::string json = RecordJson().document();
        // RecordJson has no member for the value, so the finished text is edited. The 10 is the
        // length of "value": 0 with its quotes, and must change if that text does.
        json.replace(json.find("\"value\": 0"), 10, std::string("\"value\": ") + value);
        MAGICDEF_TYPE table;
        JsonRefusal refusal;
        EXPECT_FALSE(import_json(json, table, refusal));
        EXPECT_EQ(refusal.message, std::string("record 1, value: ") + value +
                                       " is out of range (-2147483648 to 2147483647)");
        // The offset must point at the first character of the number, which is the minus sign for
        // the negative one.
        EXPECT_EQ(json.substr(refusal.offset, std::strlen(value)), value);
    }
}

// As many records as a file can hold and the editor loads: the 256 slots, one more than
// adding in the editor stops at.
TEST_F(JsonTest, AllTwoHundredFiftySixSlotsAreTaken) {
    // All 256 records are the same, name included, so this also shows that duplicates are
    // accepted.
    std::string json = "[";
    for (int i = 0; i < 256; ++i)
        json += std::string(i ? "," : "") + RecordJson().text();
    json += "]";
    MAGICDEF_TYPE table;
    JsonRefusal refusal;
    EXPECT_TRUE(import_json(json, table, refusal)) << refusal.message;
    EXPECT_EQ(table.num_records, 256);
    // Adding at the end of the full table must fail, not grow it to 257 records.
    EXPECT_FALSE(table.add_record(table.num_records));
}

// A refusal quotes a value of any size in a line of its own size: cut around "...", with
// its length; what is not text is escaped.
TEST_F(JsonTest, LongValuesAreCutInTheRefusal) {
    // A quoted value is cut to its first 24 and last 16 characters. For this name the quotes count
    // among them, which leaves 23 and 15 letters, and they bring the stated length to 1000002.
    const std::string name(1000000, 'A');
    const std::string digits(100000, '7');
    struct Case {
        std::string json;
        std::string message;
    };
    // The last case measures the text after escaping: the opening quote, a million letters and the
    // eight characters of <U+0001> make 1000009, and the 16 kept at the end are eight letters and
    // that escape. The digits have no quotes, so 24 and 16 of them remain.
    const Case cases[] = {
        {with(&RecordJson::name, "\"" + name + "\"").document(),
         "record 1, name: \"" + std::string(23, 'A') + "..." + std::string(15, 'A') +
             "\" (1000002 bytes) is 1000000 bytes in code page 437, more than the 32 of a name"},
        // Too long for any number the parser holds.
        {with(&RecordJson::group, digits).document(),
         "malformed JSON: number overflow parsing '" + std::string(24, '7') + "..." +
             std::string(16, '7') + " (100000 bytes)'"},
        {with(&RecordJson::extra, ",\n    \"" + name + "\": 1").document(),
         "record 1: unknown field \"" + std::string(23, 'A') + "..." + std::string(15, 'A') +
             "\" (1000002 bytes)"},
        {"[\"" + name + "\x01\"]",
         "malformed JSON: syntax error while parsing value - invalid string: control character "
         "U+0001 (SOH) must be escaped to \\u0001; last read: '\"" +
             std::string(23, 'A') + "..." + std::string(8, 'A') + "<U+0001> (1000009 bytes)'"},
    };
    for (const Case& c : cases) {
        MAGICDEF_TYPE table;
        JsonRefusal refusal;
        EXPECT_FALSE(import_json(c.json, table, refusal));
        EXPECT_EQ(refusal.message, c.message);
    }
}

TEST(TextPositionTest, LinesAndColumnsCountFromOne) {
    const std::string text = "ab\ncd\n\nef";
    const struct {
        std::size_t offset, line, column;
    } cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 1, 3}, {3, 2, 1}, {6, 3, 1}, {7, 4, 1}, {9, 4, 3}};
    for (const auto& c : cases) {
        const TextPosition at = text_position(text, c.offset);
        EXPECT_EQ(at.line, c.line) << c.offset;
        EXPECT_EQ(at.column, c.column) << c.offset;
    }
}

} // namespace
