// Writes the seed corpora of the fuzz targets: small well-formed files of every format
// the loaders read, made from the game-data tables and the formats' own layouts.
// Usage: gen_fuzz_seeds DIRECTORY  (makes DIRECTORY/<target>/seed-N files)
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dagfile/dagfile.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits of v, low byte first; higher bits are dropped, so a length or offset
// passed here must stay at or below 65535.
void put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Low half first, so the four bytes are little-endian: 10 becomes 0A 00 00 00.
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

bool write(const std::string& dir, const std::string& target, int n, const Bytes& bytes) {
    const std::string folder = dir + "/" + target;
    // The result is ignored because the folder normally exists from the second seed on; a folder
    // that really could not be made shows up as a failed fopen.
    mkdir(folder.c_str(), 0755);
    const std::string name = folder + "/seed-" + std::to_string(n);
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, since buffered bytes may only reach the disk here.
    return std::fclose(f) == 0 && ok;
}

// Gives an empty vector both for an empty file and for one that cannot be opened.
Bytes read_all(const std::string& name) {
    Bytes b;
    if (FILE* f = std::fopen(name.c_str(), "rb")) {
        // An int, not a char, so that a 0xFF byte stays distinct from EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF)
            b.push_back(uint8_t(c));
        std::fclose(f);
    }
    return b;
}

// MAGIC.DEF files of a few sizes, through the table's own writer.
bool magicdef_seeds(const std::string& dir) {
    const int sizes[] = {0, 1, 5, 40};
    int n = 0;
    Bytes before;
    for (int count : sizes) {
        MAGICDEF_TYPE table;
        for (int i = 0; i < count; ++i) {
            // Adding at num_records appends, so the new record is the one at index i.
            table.add_record(table.num_records);
            MAGICDEF_RECORD& r = *table.records[i];
            // The steps of 7 and 11 spread the records over the tables, and the remainders keep
            // the indexes below 348 and 292: i = 27 gives item row 297 % 292 = 5.
            std::snprintf(r.name, sizeof r.name, "%s", enchant_types[i * 7 % 348].name);
            r.item_group = item_types[i * 11 % 292].group;
            r.item_subgroup = item_types[i * 11 % 292].subgroup;
            r.enchantments[0] = magicdef_pair_to_slot(enchantment_pair(
                int16_t(enchant_types[i].type), int16_t(enchant_types[i].subtype)));
            r.material = uint8_t(i % 10);
            r.uses = int16_t(i * 3);
            // Repeats i in all four bytes: i = 5 gives 0x05050505.
            r.unknown = uint32_t(i) * 0x01010101u;
        }
        const std::string name = dir + "/magicdef.tmp";
        if (!table.save(name.c_str())) return false;
        const Bytes bytes = read_all(name);
        if (!write(dir, "fuzz_magicdef", n, bytes)) return false;
        // Three tables side by side: the one before this one, then this one twice.
        Bytes sides;
        // Only the first two tables get a length; the third runs to the end of the seed. In the
        // first round the table before is empty and its length is 0.
        put16(sides, uint32_t(before.size()));
        put16(sides, uint32_t(bytes.size()));
        sides.insert(sides.end(), before.begin(), before.end());
        sides.insert(sides.end(), bytes.begin(), bytes.end());
        sides.insert(sides.end(), bytes.begin(), bytes.end());
        // n advances only here, so both targets get the same seed number for the same table.
        if (!write(dir, "fuzz_tables", n++, sides)) return false;
        before = bytes;
        std::remove(name.c_str());
    }
    return true;
}

// Save-game files: a header, generic, item and character records, the end marker.
Bytes savegame(bool end_marker, bool zero_prefix) {
    // Parentheses make this 19 bytes of 0x11; braces would make a list of two bytes.
    Bytes b(19, 0x11);
    const auto record = [&](uint8_t type, std::size_t body, uint8_t fill) {
        if (zero_prefix) put32(b, 0);
        // The length counts the type byte as well as the body: record(5, 4, 0x20) writes 05 00 00
        // 00, then 05, then 20 21 22 23.
        put32(b, uint32_t(body + 1));
        b.push_back(type);
        for (std::size_t i = 0; i < body; ++i)
            b.push_back(uint8_t(fill + i));
    };
    record(5, 4, 0x20);
    record(2, 177 + 3, 0x00); // an item with three extra bytes
    record(3, 207, 0x41);     // the character
    record(9, 1, 0x30);
    if (end_marker) {
        // A length of 10 covers the type byte and nine more, so the last 11 of the 20 bytes lie
        // beyond it.
        put32(b, 10);
        b.push_back(7);
        for (int i = 0; i < 20; ++i)
            b.push_back(uint8_t(i));
    } else {
        // The other ending: two zero lengths and a single byte, too short to hold another length.
        put32(b, 0);
        put32(b, 0);
        b.push_back(0x55);
    }
    return b;
}

// A text resource file: an index of ids and offsets, the texts, the closing entry.
Bytes text_resource(const std::vector<std::string>& texts) {
    Bytes b;
    // Two bytes for this size itself, then six per entry, closing entry included: two texts give 2
    // + 6 * 3 = 20. Offsets count from the start of the file, so the first text begins here.
    const uint32_t header = uint32_t(2 + 6 * (texts.size() + 1));
    put16(b, header);
    uint32_t offset = header;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        put16(b, uint32_t(1000 + i));
        put32(b, offset);
        offset += uint32_t(texts[i].size());
    }
    put16(b, 0xFFFF);
    // By now offset is the length of the whole file, which marks where the last text ends.
    put32(b, offset);
    for (const std::string& t : texts)
        b.insert(b.end(), t.begin(), t.end());
    return b;
}

// Stops at the first zero byte, so seeds that contain one have to be built as Bytes directly.
Bytes text(const char* s) {
    return Bytes(s, s + std::strlen(s));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // Makes only the last part of the path; its parent must exist.
    mkdir(dir.c_str(), 0755);
    // From here on each write is guarded by ok, so the first failure skips all later ones and is
    // reported once at the end.
    bool ok = magicdef_seeds(dir);
    ok = ok && write(dir, "fuzz_savegame", 0, savegame(true, false));
    ok = ok && write(dir, "fuzz_savegame", 1, savegame(false, true));
    // The first literal is split after \xFC because a hex escape takes every hex digit that
    // follows, and the C would become part of it. The texts have 5 and 6 bytes, so the offsets are
    // 20, 25 and 31.
    ok = ok && write(dir, "fuzz_textrsc", 0,
                     text_resource({"AB\xFC"
                                    "C\xFE",
                                    "Hello\xFE"}));
    ok = ok && write(dir, "fuzz_textrsc", 1, text_resource({"x\xFD\xFFy\xFE"}));
    Bytes palette;
    for (int i = 0; i < 768; ++i)
        palette.push_back(uint8_t(i / 3));
    ok = ok && write(dir, "fuzz_fileutil", 0, palette);
    // Braces make one byte of value 4, the number of 256-byte blocks that follow, each running
    // from 0 to 255.
    Bytes shades{4};
    for (int i = 0; i < 4 * 256; ++i)
        shades.push_back(uint8_t(i));
    ok = ok && write(dir, "fuzz_fileutil", 1, shades);
    // Mixes CR LF, a tab and a lone CR, and leaves the last line without an ending.
    ok = ok && write(dir, "fuzz_fileutil", 2, text("line one\r\nword two\tthree\rlast"));
    const char* keys[] = {"abc\r\x1b[A\x1b[1;5H\x1bx", "\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<35;3;4M",
                          "\x1bOP\x1b[15~\x1b[[A\xc3\xa9\x1b[M #%", "\x1b\x1b[Z\x7f\t\x03"};
    // MagicItemTemplates JSON, as the command line's export writes it (but on one line).
    std::string slots;
    // Each entry starts with a comma, so slots can only follow an entry already written. Both JSON
    // texts add two of their own to these eight, ten in all.
    for (int i = 0; i < 8; ++i)
        slots += ",{\"type\":\"None\",\"param\":-1}";
    ok = ok && write(dir, "fuzz_import", 0,
                     text(("[{\"index\":4,\"name\":\"Caf\\u00e9\",\"type\":\"ArtifactClass1\","
                           "\"group\":5,\"groupIndex\":22,\"enchantments\":[{\"type\":\"None\","
                           "\"param\":22},{\"type\":30,\"param\":-128}" +
                           slots + "],\"uses\":-1,\"value\":-2147483647,\"material\":7}]")
                              .c_str()));
    // A MAGIC.DEF, the same record as JSON with a byte order mark and CR LF, and a third.
    const std::string json = "\xEF\xBB\xBF[\r\n{\"name\":\"Ring\",\"type\":0,\"group\":25,"
                             "\"groupIndex\":2,\"enchantments\":[{\"type\":0,\"param\":94}" +
                             slots +
                             ",{\"type\":\"None\",\"param\":-1}],\"uses\":3,\"value\":0,"
                             "\"material\":0}\r\n]\r\n";
    Bytes sides;
    const Bytes empty_file = {0, 0, 0, 0};
    // Same layout as the table seeds above: two lengths, then three files, the last without a
    // length.
    put16(sides, uint32_t(empty_file.size()));
    put16(sides, uint32_t(json.size()));
    sides.insert(sides.end(), empty_file.begin(), empty_file.end());
    sides.insert(sides.end(), json.begin(), json.end());
    sides.insert(sides.end(), json.begin(), json.end());
    // Number 100 stays clear of seeds 0 to 3, which magicdef_seeds has already written for this
    // target.
    ok = ok && write(dir, "fuzz_tables", 100, sides);
    int n = 0;
    for (const char* k : keys)
        ok = ok && write(dir, "fuzz_decoder", n++, text(k));
    if (!ok) {
        std::fprintf(stderr, "%s: could not write the seeds into %s\n", argv[0], dir.c_str());
        return 1;
    }
    return 0;
}
