// A table in either form: a MAGIC.DEF or its JSON, told apart by content, the JSON with or
// without a byte order mark and CR LF line ends; and the listing git's diff shows of both,
// and of a file that does not load.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "interchange/diff_merge.h"
#include "interchange/json.h"
#include "interchange/listing.h"
#include "magicdef_bytes.h"
#include "tables.h"

namespace {

using cli_test::file_of;
using cli_test::le32;
using cli_test::MagicDefTest;
using cli_test::Record;

// Adds nothing to its base; it gives the tests that need the helpers load and put a suite name of
// their own.
class FormsTest : public MagicDefTest {};

// Expects text with bare LF line ends; a CR already there would be doubled.
std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char ch : text)
        out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
}

TEST(Forms, ContentTellsTheFormsApart) {
    const struct {
        // A std::string and not a C string, because a little-endian count holds zero bytes: 91 is
        // 5B 00 00 00. The first byte alone cannot decide, since there it equals '['; the bytes
        // after it have to be looked at as well.
        std::string bytes;
        bool json;
    } cases[] = {
        {"[]", true},
        {"\xEF\xBB\xBF[\r\n]\r\n", true},
        {" \t\r\n[", true},
        {"{}", true},              // refused as JSON, not as a count
        {le32(0x5B), false},       // 91 records: a '[' in the count's low byte
        {le32(0x20) + "[", false}, // 32 records: a blank there
        {le32(256), false},
        {"", false},
        {"These are not magic items.\n", false},
        {"\xEF\xBB\xBF", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_json_form(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
                  c.json)
            << testing::PrintToString(c.bytes);
}

TEST_F(FormsTest, AJsonLoadsAsTheFileItWasExportedFrom) {
    // A record with values that a careless export would lose: a name byte outside ASCII, a magic
    // type and a group that the lists do not name, and uses with the top bit of 16 set.
    Record odd;
    odd.name = "Caf\x82";
    odd.magic_type = 12;
    odd.group = 40;
    odd.uses = 0x8000;
    MagicDefFile game;
    load(file_of({Record(), odd}), game);
    const std::string json = export_json(game.table);
    // Drops the newline that ends the export, for the layouts whose last line is left open.
    const std::string last_line_open = json.substr(0, json.size() - 1);
    const struct {
        std::string text;
        // What the loader has to remember about the text, so that the file can be written back
        // without touching lines that did not change.
        bool bom, crlf, final_newline;
    } layouts[] = {
        {json, false, false, true},
        {"\xEF\xBB\xBF" + json, true, false, true},
        {with_crlf(json), false, true, true},
        {"\xEF\xBB\xBF" + with_crlf(json), true, true, true},
        {last_line_open, false, false, false},
        {"\xEF\xBB\xBF" + with_crlf(last_line_open), true, true, false},
    };
    for (const auto& layout : layouts) {
        MagicDefFile file;
        load(layout.text, file);
        EXPECT_EQ(file.form, TableForm::json);
        EXPECT_EQ(file.bom, layout.bom);
        EXPECT_EQ(file.crlf, layout.crlf);
        EXPECT_EQ(file.final_newline, layout.final_newline);
        // Written back in its own layout, byte for byte; in the plain one for a MAGIC.DEF's.
        std::string reason;
        // The third argument supplies the layout, here the file's own, so mark, line ends and last
        // newline must all come back as they were read.
        const std::vector<uint8_t> again =
            table_file_bytes(file.table, TableForm::json, file, reason);
        EXPECT_EQ(std::string(again.begin(), again.end()), layout.text);
        // The layout now comes from a file loaded as a MAGIC.DEF, which has no JSON layout to
        // keep, so the result is the plain export.
        const std::vector<uint8_t> plain =
            table_file_bytes(file.table, TableForm::json, game, reason);
        EXPECT_EQ(std::string(plain.begin(), plain.end()), json);
        EXPECT_EQ(reason, "");
        EXPECT_EQ(diff_listing(game, file), "");
        // From here on the form must not show: listing, problems and a further export depend on
        // the records alone.
        EXPECT_EQ(show_listing(file), show_listing(game));
        EXPECT_EQ(check_problems(file), check_problems(game));
        EXPECT_EQ(export_refusal(file), "");
        EXPECT_EQ(export_json(file.table), json);
    }
}

TEST_F(FormsTest, AJsonThatDoesNotFitIsRefusedWithItsPlace) {
    MagicDefFile file;
    std::string reason;
    // The place is line and column. In the second line two blanks, the brace, the quoted key, the
    // colon and a blank take columns 1 to 11, so the value 1 stands at 12. The CR LF before it
    // counts as one line end.
    EXPECT_FALSE(load_magicdef(put("\xEF\xBB\xBF[\r\n  {\"name\": 1}\r\n]").c_str(), file, reason));
    EXPECT_EQ(reason, "record 1, name: 1 is not a text");
    EXPECT_EQ(file.refused_at, "2:12");
    EXPECT_EQ(file.table.num_records, 0);
    // The same object is loaded again on purpose: nothing of an earlier refusal may remain in it,
    // as the empty refused_at at the end of this test shows.
    EXPECT_FALSE(load_magicdef(put("{}").c_str(), file, reason));
    EXPECT_EQ(reason, "the JSON is an object, not an array of records");
    // A MAGIC.DEF's reasons carry no place.
    EXPECT_FALSE(load_magicdef(put(le32(2)).c_str(), file, reason));
    // 128 is the size the count promises: 4 bytes of count and two records of 62 bytes. The data
    // stops right after the count, at byte 4.
    EXPECT_EQ(reason, "cut short at byte 4 of 128");
    EXPECT_EQ(file.refused_at, "");
}

// Where the JSON alone is taken, a MAGIC.DEF is refused as one, and other bytes as the
// JSON they are not.
TEST_F(FormsTest, WhereOnlyJsonIsTakenAMagicDefIsRefusedAsOne) {
    MagicDefFile file;
    std::string reason;
    EXPECT_FALSE(load_magicdef(put(file_of({Record()})).c_str(), file, reason, FormsTaken::json));
    EXPECT_EQ(reason, "a MAGIC.DEF, not a JSON file");
    EXPECT_EQ(file.refused_at, "");
    EXPECT_EQ(file.table.num_records, 0);
    // A bare count of 2 has no records behind it and does not load as a MAGIC.DEF, so it is
    // reported as bad JSON from its first byte on. The parser's own words after the prefix are
    // left open.
    EXPECT_FALSE(load_magicdef(put(le32(2)).c_str(), file, reason, FormsTaken::json));
    EXPECT_EQ(reason.rfind("malformed JSON: ", 0), 0u) << reason;
    EXPECT_EQ(file.refused_at, "1:1");
    EXPECT_TRUE(load_magicdef(put("[]").c_str(), file, reason, FormsTaken::json)) << reason;
    EXPECT_EQ(file.form, TableForm::json);
}

TEST_F(FormsTest, TheGitListingHasNoPositionsAndNamesEachRecord) {
    Record a;
    a.name = "Ring";
    Record b;
    // The length is given because the name holds a zero byte; without it the string would end at
    // "Rod" and the x behind the terminator would be lost.
    b.name_bytes = std::string("Rod\0x", 5);
    MagicDefFile file;
    load(file_of({a, b}) + "zz", file);
    const std::string ring = "Record: Ring\n"
                             "  Magic Type: Regular (0)\n"
                             "  Type: Katana (3, 8)\n"
                             "  Uses: 0\n"
                             "  Material: Daedric (9)\n"
                             "  Unknown: 0x00000000\n"
                             "  Enchantment 1: Cast Strikes: Fireball (2, 14)\n"
                             "  Enchantment 2: Potent vs Undead (4, 0)\n" +
                             cli_test::empty_slots(3);
    const std::string listing = textconv_listing(file);
    // One character more than the record's text is compared, to include the blank line that
    // separates records.
    EXPECT_EQ(listing.substr(0, ring.size() + 1), ring + "\n");
    const std::string rod = listing.substr(ring.size() + 1);
    const std::string rod_head = "Record: Rod\n  Behind the name: 00 78 00 00 00";
    EXPECT_EQ(rod.substr(0, rod_head.size()), rod_head);
    EXPECT_NE(rod.find("\n\nAfter the last record: 2 bytes\n  7A 7A\n"), std::string::npos) << rod;
    // Positions and a record count would change with each record inserted, and git would then show
    // differences in records nobody touched.
    EXPECT_EQ(listing.find("(index"), std::string::npos);
    EXPECT_EQ(listing.find("Records:"), std::string::npos);
}

TEST(Forms, AFileThatDoesNotLoadIsListedAsItsBytes) {
    FileImage image;
    // 22 bytes, counted out because of the zeros among them: 4 of the count, 15 of the name and 3
    // more. They fill one row of 16 and leave 6 for a second one, whose hex columns are padded so
    // that the text column stays in line.
    const std::string bytes("\x02\x00\x00\x00Katana of Flame\x00\x01\x00", 22);
    image.bytes.assign(bytes.begin(), bytes.end());
    image.size = image.bytes.size();
    EXPECT_EQ(unloadable_listing(image, "cut short at byte 5 of 128"),
              "Not loadable: cut short at byte 5 of 128\n"
              "00000000  02 00 00 00 4B 61 74 61  6E 61 20 6F 66 20 46 6C  |....Katana of Fl|\n"
              "00000010  61 6D 65 00 01 00                                 |ame...|\n");
    // One row more than the listing shows, so the cut has to come from the limit and not from the
    // end of the data.
    image.bytes.assign(MAGICDEF_LISTED_BYTES + 16, 'x');
    // The size of the file is kept apart from the bytes held. The remainder is counted from the
    // size: 1000000 - 65536 = 934464.
    image.size = 1000000;
    const std::string listing = unloadable_listing(image, "count 30840 that the file cannot hold");
    // The two extra lines are the heading and the one that counts the remaining bytes.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 2 + MAGICDEF_LISTED_BYTES / 16);
    EXPECT_NE(listing.find("\n... 934464 bytes more\n"), std::string::npos);
}

} // namespace
