// MAGIC.DEF as Daggerfall Unity's MagicItemTemplates: a JSON array with one object a
// record, laid out by the JSON library.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>

#include "foundation/format.h"
#include "interchange/json.h"
#include "platform/machine/cp437.h"

using ordered_json = nlohmann::ordered_json;

namespace {

// The position in the array is the code, so the order is part of the format: import_json finds its
// codes through the same array, and a moved name would change meaning in both directions.
const char* const magic_item_types[] = {"RegularMagicItem", "ArtifactClass1", "ArtifactClass2"};
constexpr int kMagicItemTypes = int(std::size(magic_item_types));

// The enchantment types -1 to 26.
const char* const enchantment_types[] = {"None",
                                         "CastWhenUsed",
                                         "CastWhenHeld",
                                         "CastWhenStrikes",
                                         "ExtraSpellPts",
                                         "PotentVs",
                                         "RegensHealth",
                                         "VampiricEffect",
                                         "IncreasedWeightAllowance",
                                         "RepairsObjects",
                                         "AbsorbsSpells",
                                         "EnhancesSkill",
                                         "FeatherWeight",
                                         "StrengthensArmor",
                                         "ImprovesTalents",
                                         "GoodRepWith",
                                         "SoulBound",
                                         "ItemDeteriorates",
                                         "UserTakesDamage",
                                         "VisionProblems",
                                         "WalkingProblems",
                                         "LowDamageVs",
                                         "HealthLeech",
                                         "BadReactionsFrom",
                                         "ExtraWeight",
                                         "WeakensArmor",
                                         "BadRepWith",
                                         "SpecialArtifactEffect"};
// Code -1 stands at position 0, so a code c is found at c + 1: code 3 is at position 4,
// "ExtraSpellPts".
constexpr int kFirstEnchantmentType = -1;
constexpr int kEnchantmentTypes = int(std::size(enchantment_types));
// Codes -1 to 26 make 28 names. One left out or added would shift all names after it; this stops
// the build instead.
static_assert(kEnchantmentTypes == 28);

// Writes one to three bytes and has no four-byte form, so `ch` must stay below 0x10000. U+00E9
// becomes C3 A9, and U+2592 becomes E2 96 92.
void append_utf8(std::string& out, const char32_t ch) {
    if (ch < 0x80) {
        out += char(ch);
    } else if (ch < 0x800) {
        out += char(0xC0 | (ch >> 6));
        out += char(0x80 | (ch & 0x3F));
    } else {
        out += char(0xE0 | (ch >> 12));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
}

// A name as text: the bytes before the terminator in code page 437. The ASCII half,
// controls included, is itself (so that controls leave as \u escapes, not as the glyphs
// the screen draws for them); the upper half has its letters and signs.
std::string name_to_utf8(const MAGICDEF_RECORD& r) {
    std::string out;
    // The size is tested before the byte is read, because a name that fills its whole field has no
    // terminator. Bytes behind a terminator are not exported.
    for (std::size_t i = 0; i < MAGICDEF_NAME_SIZE && r.name[i] != '\0'; ++i) {
        // Where char is signed, a byte such as 0x82 would be negative, pass for ASCII and skip the
        // code page.
        const uint8_t code = uint8_t(r.name[i]);
        append_utf8(out, code < 0x80 ? char32_t(code) : platform::cp437_to_unicode(code));
    }
    return out;
}

// The writer spells five controls with their short escapes (\b \f \n \r \t); every
// control leaves as a \u escape here, as the other controls already do.
std::string controls_as_u_escapes(const std::string& dumped) {
    std::string out;
    out.reserve(dumped.size());
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        if (dumped[i] != '\\' || i + 1 == dumped.size()) {
            out += dumped[i];
            continue;
        }
        // Takes the character after the backslash along with it, so that an escaped backslash
        // followed by a plain n is not misread as a newline escape.
        const char escaped = dumped[++i];
        const char* code = std::strchr("bfnrt", escaped);
        // strchr also finds the terminator of its string, so a NUL has to be ruled out separately.
        if (escaped != '\0' && code != nullptr) {
            static const char codes[] = {'\b', '\f', '\n', '\r', '\t'};
            out += text_printf("\\u%04x", unsigned(codes[code - "bfnrt"]));
        } else {
            out += '\\';
            out += escaped;
        }
    }
    return out;
}

// A code without a name leaves as its number, so nothing is lost: magic type 1 becomes
// "ArtifactClass1", while 7 stays 7. The import accepts either form.
ordered_json code_or_name(const int code, const int first, const int count,
                          const char* const* names) {
    if (code >= first && code < first + count) return names[code - first];
    return code;
}

} // namespace

const char* magic_item_type_json_name(const int code) {
    return code >= 0 && code < kMagicItemTypes ? magic_item_types[code] : nullptr;
}

// Both bounds matter, since the import tries every code from -128 to 127 here and skips the nulls.
// Code 26 gives position 27, the last; 27 gives null.
const char* enchantment_type_json_name(const int code) {
    const int at = code - kFirstEnchantmentType;
    return at >= 0 && at < kEnchantmentTypes ? enchantment_types[at] : nullptr;
}

// An indent of -1 keeps it on one line and `true` escapes everything outside ASCII. The text must
// be well-formed UTF-8, or the library throws. Short escapes such as \n stay as they are here,
// unlike in an export.
std::string json_quoted(const std::string& utf8) {
    return ordered_json(utf8).dump(-1, ' ', true);
}

std::string export_json(const MAGICDEF_TYPE& table) {
    // Made an array explicitly, so that an empty table is written as [] and not as null.
    ordered_json records = ordered_json::array();
    for (int16_t i = 0; i < table.num_records; ++i) {
        const MAGICDEF_RECORD& r = *table.records[i];
        ordered_json record = ordered_json::object();
        // The size of a file with i records is also the offset at which record i starts. The
        // import ignores this member.
        record["index"] = magicdef_file_size(i);
        record["name"] = name_to_utf8(r);
        record["type"] = code_or_name(r.magic_type, 0, kMagicItemTypes, magic_item_types);
        // The record holds a signed byte, the JSON an unsigned one: -1 is written as 255, and the
        // import turns 255 back into the same byte.
        record["group"] = uint8_t(r.item_group);
        record["groupIndex"] = uint8_t(r.item_subgroup);
        ordered_json slots = ordered_json::array();
        for (const uint16_t slot : r.enchantments) {
            ordered_json enchantment = ordered_json::object();
            // The low byte is the type and the high byte the parameter, both signed. 0x0305 gives
            // "RegensHealth" with 3, and 0xFFFF gives "None" with -1.
            enchantment["type"] = code_or_name(int8_t(slot & 0xFF), kFirstEnchantmentType,
                                               kEnchantmentTypes, enchantment_types);
            enchantment["param"] = int8_t(slot >> 8);
            slots.push_back(std::move(enchantment));
        }
        record["enchantments"] = std::move(slots);
        record["uses"] = r.uses;
        // Written as signed to match the range the import accepts: 0xFFFFFFFF leaves as -1.
        record["value"] = int32_t(r.unknown);
        record["material"] = r.material;
        records.push_back(std::move(record));
    }
    // The escapes are rewritten after the dump, because a backslash put into a name beforehand
    // would itself be escaped.
    return controls_as_u_escapes(records.dump(4, ' ', true)) + "\n";
}
