// Small save-game files made byte by byte: a header, records, an end.
#pragma once

#include <cstdint>
#include <string>

inline std::string le32(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

inline std::string le16(uint16_t value) {
    return le32(value).substr(0, 2);
}

// Bytes 0, 1, 2 ... from `seed` on, so that misplaced bytes show.
inline std::string pattern(size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = char((seed + i * 13) & 0xFF);
    return bytes;
}

class SaveBuilder {
  public:
    SaveBuilder() : bytes_("SAVEHEADER-19-BYTES") {}

    // A record whose size counts its type byte and `body`.
    SaveBuilder& record(uint8_t type, const std::string& body, bool zero_prefix = false) {
        if (zero_prefix) bytes_ += le32(0);
        bytes_ += le32(uint32_t(body.size() + 1));
        bytes_ += char(type);
        bytes_ += body;
        return *this;
    }
    // A record header with any size, and whatever follows.
    SaveBuilder& raw(uint32_t size, uint8_t type, const std::string& body) {
        bytes_ += le32(size);
        bytes_ += char(type);
        bytes_ += body;
        return *this;
    }
    SaveBuilder& bytes(const std::string& more) {
        bytes_ += more;
        return *this;
    }
    // The end marker: its size, its type byte 7 and the rest of the file.
    SaveBuilder& end_marker(const std::string& rest, uint32_t size = 0x10) {
        bytes_ += le32(size);
        bytes_ += char(7);
        bytes_ += rest;
        return *this;
    }
    // Two zero sizes, then the rest.
    SaveBuilder& two_zeros(const std::string& rest) {
        bytes_ += le32(0) + le32(0) + rest;
        return *this;
    }
    const std::string& str() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

  private:
    std::string bytes_;
};

// The fixed part of an item (177 bytes) with the fields the tests look at.
struct ItemBody {
    std::string bytes = pattern(177, 5);
    ItemBody() {
        for (int i = 0; i < 10; ++i)
            enchantment(i, -1, -1);
    }
    ItemBody& name(const std::string& text) {
        std::string field(32, '\0');
        field.replace(0, text.size(), text);
        bytes.replace(70, 32, field);
        return *this;
    }
    ItemBody& type(int16_t group, int16_t subgroup) {
        bytes.replace(102, 2, le16(uint16_t(group)));
        bytes.replace(104, 2, le16(uint16_t(subgroup)));
        return *this;
    }
    ItemBody& picture(uint16_t code) {
        bytes.replace(120, 2, le16(code));
        return *this;
    }
    ItemBody& material(int8_t material, int8_t sub_material) {
        bytes[124] = char(material);
        bytes[125] = char(sub_material);
        return *this;
    }
    ItemBody& enchantment(int slot, int16_t type, int16_t subtype) {
        bytes.replace(size_t(137 + 4 * slot), 2, le16(uint16_t(type)));
        bytes.replace(size_t(139 + 4 * slot), 2, le16(uint16_t(subtype)));
        return *this;
    }
};

// The fixed part of a character (207 bytes).
struct CharBody {
    std::string bytes = pattern(207, 11);
    CharBody& name(const std::string& text) {
        std::string field(32, '\0');
        field.replace(0, text.size(), text);
        bytes.replace(70, 32, field);
        return *this;
    }
    CharBody& gold(int32_t amount) {
        bytes.replace(203, 4, le32(uint32_t(amount)));
        return *this;
    }
};
