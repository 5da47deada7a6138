// The item record of the save-game file, its value and its picture.
#include <cstdint>
#include <cstring>

#include "dagfile/dagfile.h"
#include "dagfile/df_endian.h"

using namespace le;

namespace {

// The type byte and the fixed part: an item record is never smaller.
constexpr int32_t kItemHeadSize = ITEM_FIXED_SIZE + 1;

// Narrows a 64-bit sum to the nearest int32_t, so an extreme price stops at the limit and does not
// wrap to the other sign.
int32_t clamp32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

} // namespace

ITEM_RECORD::ITEM_RECORD()
    : block_a{}, word_a(0), block_b{}, longs_a{}, name{}, item_group(0), item_subgroup(0),
      long_b(0), word_b(0), byte_a(0), byte_b(0), word_c(0), word_d(0), word_e(0), picture(0),
      word_f(0), material(0), sub_material(0), byte_c(0), byte_d(0), byte_e(0), word_g(0),
      word_h(0), long_c(0), enchantments{} {}

ITEM_RECORD::~ITEM_RECORD() {}

// Fields are read in file order, since nothing but the stream position tells them apart. The type
// byte must already have been consumed: record_size counts it, but the reading starts behind it.
boolean ITEM_RECORD::load_record(FILE* stream) {
    if (!stream) {
        df_err_code = DF_NOT_OPEN;
        return false;
    }
    // A shorter record would have its fixed part read out of the next record's bytes.
    if (!savegame_size_fits(record_size, kItemHeadSize, kItemHeadSize, stream)) return false;
    const long start = position(stream);
    if (!read_block(stream, block_a, sizeof block_a)) return false;
    word_a = get16(stream);
    if (!read_block(stream, block_b, sizeof block_b)) return false;
    for (uint32_t& value : longs_a)
        value = get32(stream);
    if (!read_block(stream, name, sizeof name)) return false;
    item_group = int16_t(get16(stream));
    item_subgroup = int16_t(get16(stream));
    long_b = get32(stream);
    word_b = get16(stream);
    byte_a = get8(stream);
    byte_b = get8(stream);
    word_c = get16(stream);
    word_d = get16(stream);
    word_e = get16(stream);
    picture = get16(stream);
    word_f = get16(stream);
    // Kept signed so that a stored 0xFF becomes -1 and not 255 when compute_cost compares it with
    // the signed table columns.
    material = int8_t(get8(stream));
    sub_material = int8_t(get8(stream));
    byte_c = get8(stream);
    byte_d = get8(stream);
    byte_e = get8(stream);
    word_g = get16(stream);
    word_h = get16(stream);
    long_c = get32(stream);
    for (auto& pair : enchantments) {
        pair[0] = int16_t(get16(stream));
        pair[1] = int16_t(get16(stream));
    }
    // What the record holds beyond its type byte and the fixed fields just read. A record_size of
    // kItemHeadSize + 20 leaves 20 bytes, which are kept as they are for save_record.
    const int64_t extra = int64_t(record_size) - 1 - (position(stream) - start);
    if (extra <= 0) {
        data_size = 0;
    } else {
        // data_size has 16 bits; 65536 extra bytes would be stored as 0, so such a record is
        // refused.
        if (extra > 0xFFFF) return false;
        data_size = static_cast<uint16_t>(extra);
        data = create_ptr(data_size, data);
        if (!read_block(stream, data, data_size)) return false;
    }
    // The field reads above do not report a short read, but the end-of-file flag stays set once
    // one of them runs past the end. A record that ends exactly on the file's last byte does not
    // set it.
    if (std::feof(stream)) return false;
    loaded = 1;
    return true;
}

// Mirrors the field order of load_record, so a change to one must be made in both. Neither the
// record size nor the type byte is written here.
boolean ITEM_RECORD::save_record(FILE* stream) {
    if (!stream) return false;
    if (!write_block(stream, block_a, sizeof block_a)) return false;
    put16(stream, word_a);
    if (!write_block(stream, block_b, sizeof block_b)) return false;
    for (const uint32_t value : longs_a)
        put32(stream, value);
    if (!write_block(stream, name, sizeof name)) return false;
    put16(stream, uint16_t(item_group));
    put16(stream, uint16_t(item_subgroup));
    put32(stream, long_b);
    put16(stream, word_b);
    put8(stream, byte_a);
    put8(stream, byte_b);
    put16(stream, word_c);
    put16(stream, word_d);
    put16(stream, word_e);
    put16(stream, picture);
    put16(stream, word_f);
    put8(stream, uint8_t(material));
    put8(stream, uint8_t(sub_material));
    put8(stream, byte_c);
    put8(stream, byte_d);
    put8(stream, byte_e);
    put16(stream, word_g);
    put16(stream, word_h);
    put32(stream, long_c);
    for (const auto& pair : enchantments) {
        put16(stream, uint16_t(pair[0]));
        put16(stream, uint16_t(pair[1]));
    }
    // The size decides, not the pointer: loading a record without extra bytes sets data_size to 0
    // but leaves an earlier buffer in data.
    if (data_size != 0 && data && !write_block(stream, data, data_size)) return false;
    return true;
}

// Takes the table value, or 10 for an unknown item, multiplies it by the material and then adds
// the enchantment costs. A value of 20 with multiplier 3 and one enchantment of 50 gives 110, so
// enchantments are not multiplied.
int32_t ITEM_RECORD::compute_cost() {
    if (!loaded) return 0;
    const int16_t row = find_item(item_group, item_subgroup);
    int64_t value = row >= 0 ? item_types[row].value : 10;

    const MATERIAL_MULT_ROW* mult = item_group == 2   ? armor_mult
                                    : item_group == 3 ? weapon_mult
                                                      : nullptr;
    // Stops at the (-1, -1) end row, leaving the value unchanged if nothing matched. The first
    // match wins, so a row with sub_material -1 hides later rows of the same material.
    for (; mult && !(mult->material == -1 && mult->sub_material == -1); ++mult) {
        if (mult->material == material &&
            (mult->sub_material == -1 || mult->sub_material == sub_material)) {
            value *= mult->multiplier;
            break;
        }
    }

    for (const auto& pair : enchantments) {
        // An empty pair must be skipped, because find_enchantment answers it with the end row's
        // index, which would pass the test below.
        if (pair[0] == -1 && pair[1] == -1) continue;
        const int16_t found = find_enchantment(enchantment_pair(pair[0], pair[1]));
        if (found >= 0) value += enchant_types[found].cost;
    }
    return clamp32(value);
}

// Scans up to the end row's null name and returns the first row with the record's picture code, or
// -1.
int16_t find_picture(const ITEM_RECORD& record) {
    for (int16_t row = 0; picture_types[row].name; ++row) {
        if (picture_types[row].code == record.picture) return row;
    }
    // The precision limits how much of the name is printed, as it is read as a fixed block that
    // need not end in a null.
    write_log_entry("Unknown Picture = 0x%04X,  Item = '%.*s'", unsigned(record.picture),
                    ITEM_NAME_SIZE, record.name);
    return -1;
}
