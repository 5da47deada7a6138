// Daggerfall Unity's MagicItemTemplates JSON read back into a MAGIC.DEF table: through the
// JSON library's event parser, so that every value keeps where it stood and a refusal can
// point at it.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>

#include "foundation/format.h"
#include "foundation/quote.h"
#include "interchange/field_values.h"
#include "interchange/json.h"

namespace {

// ---- Reading: a tree of the values with the offsets they stood at ---------------------

struct Node {
    enum class Kind { null, boolean, integer, floating, text, array, object };
    Kind kind = Kind::null;
    std::size_t offset = 0;
    bool flag = false;     // a boolean's value
    bool negative = false; // an integer's sign and magnitude
    uint64_t magnitude = 0;
    std::string text;        // a string's value, or a float's spelling
    std::vector<Node> items; // an array's elements or an object's member values
    std::vector<std::string> keys;
    std::vector<std::size_t> key_offsets;
};

// Hands the parser one character at a time and counts how many it took, so that the
// events can tell where their token stood.
class CountingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, std::size_t* taken) : at_(at), taken_(taken) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        ++*taken_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

  private:
    const char* at_;
    std::size_t* taken_;
};

// Deeper than any MAGIC.DEF's JSON (array, record, slots, slot) by a wide margin, and
// shallow enough that nothing recursive over the tree can run out of stack.
constexpr std::size_t kMaxDepth = 32;
// 256 records take some ten thousand values; a text of far more is refused as it is
// read, before its tree could take up the memory.
constexpr std::size_t kMaxValues = 100000;

class TreeBuilder {
  public:
    TreeBuilder(const std::string& text, const std::size_t& taken) : text_(text), taken_(taken) {}

    Node root;
    bool have_root = false;
    JsonRefusal refusal;

    bool null() {
        add(Node::Kind::null, literal_start(4));
        return within();
    }
    bool boolean(const bool value) {
        add(Node::Kind::boolean, literal_start(value ? 4 : 5)).flag = value;
        return within();
    }
    bool number_integer(const int64_t value) {
        Node& node = add(Node::Kind::integer, number_start());
        node.negative = value < 0;
        node.magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
        return within();
    }
    bool number_unsigned(const uint64_t value) {
        add(Node::Kind::integer, number_start()).magnitude = value;
        return within();
    }
    bool number_float(const double, const std::string& spelling) {
        add(Node::Kind::floating, number_start()).text = spelling;
        return within();
    }
    bool string(std::string& value) {
        add(Node::Kind::text, string_start()).text = std::move(value);
        return within();
    }
    bool binary(nlohmann::json::binary_t&) { return false; } // not produced by JSON text
    bool start_object(std::size_t) { return open(Node::Kind::object); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Node::Kind::array); }
    bool end_array() { return close(); }
    bool key(std::string& name) {
        Node& object = *open_.back();
        object.key_offsets.push_back(string_start());
        object.keys.push_back(std::move(name));
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) {
        // A number too long for the parser is refused where it starts, not where it ends.
        constexpr int kNumberOverflow = 406;
        refusal.offset = error.id == kNumberOverflow ? number_start()
                         : position > 0              ? position - 1
                                                     : 0;
        refusal.message = "malformed JSON: " + parser_message(error.what());
        return false;
    }

  private:
    const std::string& text_;
    const std::size_t& taken_;
    std::vector<Node*> open_;
    std::size_t values_ = 0;

    // The parser's message without its own prefix and position (we give ours). The token
    // it quotes is the text's own and may be a megabyte long: quoted as values are.
    static std::string parser_message(const std::string& what) {
        std::string message = what;
        if (message.compare(0, 16, "[json.exception.") == 0 && message.find("] ") != npos)
            message.erase(0, message.find("] ") + 2);
        const std::size_t column = message.find("column ");
        const std::size_t from = column == npos ? npos : message.find(": ", column);
        if (from != npos) message.erase(0, from + 2);
        for (const char* opening : {"last read: '", "parsing '"}) {
            const std::size_t at = message.find(opening);
            if (at == npos) continue;
            const std::size_t start = at + std::strlen(opening);
            std::size_t end = message.find("'; expected ", start);
            if (end == npos && message.back() == '\'') end = message.size() - 1;
            if (end == npos || end < start) continue;
            message = message.substr(0, start) + quote_value(message.substr(start, end - start)) +
                      message.substr(end);
            break;
        }
        return quote_value(message, npos);
    }
    static constexpr std::size_t npos = std::string::npos;

    Node& add(const Node::Kind kind, const std::size_t offset) {
        if (++values_ == kMaxValues + 1) {
            refusal.offset = offset;
            refusal.message =
                text_printf("more than %zu values, more than any MAGIC.DEF has", kMaxValues);
        }
        Node node;
        node.kind = kind;
        node.offset = offset;
        if (open_.empty()) {
            root = std::move(node);
            have_root = true;
            return root;
        }
        open_.back()->items.push_back(std::move(node));
        return open_.back()->items.back();
    }
    bool within() const { return values_ <= kMaxValues; }
    bool open(const Node::Kind kind) {
        const std::size_t offset = taken_ > 0 ? taken_ - 1 : 0; // the bracket just taken
        if (open_.size() >= kMaxDepth) {
            refusal.offset = offset;
            refusal.message = text_printf("nested deeper than %zu levels", kMaxDepth);
            return false;
        }
        open_.push_back(&add(kind, offset));
        return within();
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    // A literal is taken to its last letter and no further.
    std::size_t literal_start(const std::size_t length) const {
        return taken_ >= length ? taken_ - length : 0;
    }
    // A string is taken to its closing quote; its opening quote is the first one before
    // that which no backslash escapes.
    std::size_t string_start() const {
        std::size_t at = taken_ >= 2 ? taken_ - 2 : 0;
        while (at > 0) {
            if (text_[at] == '"') {
                std::size_t backslashes = 0;
                while (backslashes < at && text_[at - 1 - backslashes] == '\\')
                    ++backslashes;
                if (backslashes % 2 == 0) return at;
            }
            --at;
        }
        return 0;
    }
    // A number is known to have ended only at the character after it, which the parser
    // has taken too (unless the text ended there).
    std::size_t number_start() const {
        const auto in_number = [](const char ch) {
            return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'e' ||
                   ch == 'E';
        };
        std::size_t end = taken_;
        if (end > 0 && !(end == text_.size() && in_number(text_[end - 1]))) --end;
        std::size_t start = end;
        while (start > 0 && in_number(text_[start - 1]))
            --start;
        return start;
    }
};

// ---- Reading: from the tree to the records ----------------------------------------------

// The value as a refusal quotes it: JSON, in ASCII, a long one cut.
std::string quoted(const Node& node) {
    switch (node.kind) {
    case Node::Kind::null: return "null";
    case Node::Kind::boolean: return node.flag ? "true" : "false";
    case Node::Kind::integer:
        return text_printf("%s%llu", node.negative ? "-" : "",
                           static_cast<unsigned long long>(node.magnitude));
    case Node::Kind::floating: return quote_value(node.text);
    case Node::Kind::text: return quote_value(json_quoted(node.text));
    case Node::Kind::array: return "an array";
    case Node::Kind::object: return "an object";
    }
    return "a value";
}

class Reader {
  public:
    explicit Reader(JsonRefusal& refusal) : refusal_(refusal) {}

    bool table(const Node& root, MAGICDEF_TYPE& table) {
        if (root.kind != Node::Kind::array)
            return refuse(root, "the JSON is " + quoted(root) + ", not an array of records");
        if (root.items.size() > std::size_t(MAGICDEF_IMPORT_LIMIT))
            return refuse(root.items[MAGICDEF_IMPORT_LIMIT],
                          text_printf("%zu records, more than the %d a MAGIC.DEF can take",
                                      root.items.size(), MAGICDEF_IMPORT_LIMIT));
        for (std::size_t i = 0; i < root.items.size(); ++i) {
            where_ = text_printf("record %zu", i + 1);
            MAGICDEF_RECORD r{};
            if (!record(root.items[i], r)) return false;
            if (!table.append_record(r)) return refuse(root.items[i], "cannot be added");
        }
        return true;
    }

  private:
    JsonRefusal& refusal_;
    std::string where_;

    bool refuse(const Node& node, const std::string& message) {
        refusal_.offset = node.offset;
        refusal_.message = message;
        return false;
    }
    bool refuse_field(const Node& node, const char* field, const std::string& why) {
        return refuse(node, where_ + ", " + field + ": " + quoted(node) + " " + why);
    }

    // The object's members by the keys it must have (null where missing); false for a
    // key it may not have or has twice. `index` may stand in a record and is ignored.
    bool members(const Node& object, const char* what, const char* const* wanted,
                 const std::size_t count, const Node** found, const bool index_allowed) {
        if (object.kind != Node::Kind::object)
            return refuse(object, where_ + (what[0] ? ", " : "") + what + ": " + quoted(object) +
                                      " is not an object");
        for (std::size_t k = 0; k < count; ++k)
            found[k] = nullptr;
        for (std::size_t m = 0; m < object.keys.size(); ++m) {
            const std::string& key = object.keys[m];
            std::size_t k = 0;
            while (k < count && key != wanted[k])
                ++k;
            const std::string named = quote_value(json_quoted(key));
            if (k == count) {
                if (index_allowed && key == "index") continue;
                refusal_.offset = object.key_offsets[m];
                refusal_.message =
                    where_ + (what[0] ? ", " : "") + what + ": unknown field " + named;
                return false;
            }
            if (found[k] != nullptr) {
                refusal_.offset = object.key_offsets[m];
                refusal_.message =
                    where_ + (what[0] ? ", " : "") + what + ": field " + named + " given twice";
                return false;
            }
            found[k] = &object.items[m];
        }
        return true;
    }

    // A field the object must have; checked in the order of the fields, so that the
    // first refusal is the first fault a reader meets.
    bool present(const Node& object, const char* what, const char* key, const Node* field) {
        if (field != nullptr) return true;
        return refuse(object, where_ + (what[0] ? ", " : "") + what + ": no field \"" + key + "\"");
    }

    bool whole(const Node& node, const char* field, const int64_t low, const int64_t high,
               int64_t& value) {
        const std::string range =
            text_printf("is out of range (%lld to %lld)", static_cast<long long>(low),
                        static_cast<long long>(high));
        // A whole number too large for the parser's integers comes as a float.
        if (node.kind == Node::Kind::floating &&
            node.text.find_first_of(".eE") == std::string::npos)
            return refuse_field(node, field, range);
        if (node.kind != Node::Kind::integer)
            return refuse_field(node, field, "is not a whole number");
        // Every field's range holds 0, so the sign tells which bound to hold it to.
        const bool fits = node.negative ? node.magnitude <= uint64_t(0) - uint64_t(low)
                                        : node.magnitude <= uint64_t(high);
        if (!fits) return refuse_field(node, field, range);
        value = node.negative ? int64_t(uint64_t(0) - node.magnitude) : int64_t(node.magnitude);
        return true;
    }

    // A name the JSON gives a code (`name_of`), or the number of a code in its range.
    bool code(const Node& node, const char* field, const char* (*name_of)(int), const int low,
              const int high, int64_t& value) {
        if (node.kind == Node::Kind::text) {
            std::string known;
            for (int c = low; c <= high; ++c) {
                const char* name = name_of(c);
                if (name == nullptr) continue;
                if (node.text == name) {
                    value = c;
                    return true;
                }
                known += std::string(known.empty() ? "" : ", ") + name;
            }
            return refuse_field(node, field, "is none of " + known);
        }
        if (node.kind != Node::Kind::integer && node.kind != Node::Kind::floating)
            return refuse_field(node, field, "is neither a name nor a number");
        return whole(node, field, low, high, value);
    }

    bool name(const Node& node, MAGICDEF_RECORD& r) {
        if (node.kind != Node::Kind::text) return refuse_field(node, "name", "is not a text");
        // The parser lets only well-formed UTF-8 through: the characters decide alone.
        std::string bytes, why;
        if (!name_text_to_name_bytes(node.text, bytes, why)) return refuse_field(node, "name", why);
        std::memset(r.name, 0, sizeof r.name);
        std::memcpy(r.name, bytes.data(), bytes.size());
        return true;
    }

    bool record(const Node& object, MAGICDEF_RECORD& r) {
        static const char* const keys[] = {"name",         "type", "group", "groupIndex",
                                           "enchantments", "uses", "value", "material"};
        const Node* field[std::size(keys)];
        if (!members(object, "", keys, std::size(keys), field, true)) return false;
        for (std::size_t k = 0; k < std::size(keys); ++k) {
            if (!present(object, "", keys[k], field[k])) return false;
            int64_t value = 0;
            switch (k) {
            case 0:
                if (!name(*field[k], r)) return false;
                break;
            case 1:
                if (!code(*field[k], "type", magic_item_type_json_name, 0, 255, value))
                    return false;
                r.magic_type = uint8_t(value);
                break;
            case 2:
                if (!whole(*field[k], "group", 0, 255, value)) return false;
                r.item_group = int8_t(uint8_t(value));
                break;
            case 3:
                if (!whole(*field[k], "groupIndex", 0, 255, value)) return false;
                r.item_subgroup = int8_t(uint8_t(value));
                break;
            case 4:
                if (!enchantments(*field[k], r)) return false;
                break;
            case 5:
                if (!whole(*field[k], "uses", INT16_MIN, INT16_MAX, value)) return false;
                r.uses = int16_t(value);
                break;
            case 6:
                if (!whole(*field[k], "value", INT32_MIN, INT32_MAX, value)) return false;
                r.unknown = uint32_t(int32_t(value));
                break;
            default:
                if (!whole(*field[k], "material", 0, 255, value)) return false;
                r.material = uint8_t(value);
                break;
            }
        }
        return true;
    }

    bool enchantments(const Node& list, MAGICDEF_RECORD& r) {
        if (list.kind != Node::Kind::array)
            return refuse_field(list, "enchantments", "is not an array");
        if (list.items.size() != std::size_t(MAGICDEF_ENCHANTMENTS))
            return refuse(list, where_ + text_printf(", enchantments: %zu slots, not %d",
                                                     list.items.size(), MAGICDEF_ENCHANTMENTS));
        static const char* const keys[] = {"type", "param"};
        for (int e = 0; e < MAGICDEF_ENCHANTMENTS; ++e) {
            const std::string slot_name = text_printf("enchantment %d", e + 1);
            const std::string type_name = slot_name + " type";
            const std::string param_name = slot_name + " param";
            const Node* field[2];
            const Node& slot = list.items[std::size_t(e)];
            if (!members(slot, slot_name.c_str(), keys, 2, field, false)) return false;
            int64_t type = 0, param = 0;
            if (!present(slot, slot_name.c_str(), keys[0], field[0]) ||
                !code(*field[0], type_name.c_str(), enchantment_type_json_name, INT8_MIN, INT8_MAX,
                      type))
                return false;
            if (!present(slot, slot_name.c_str(), keys[1], field[1]) ||
                !whole(*field[1], param_name.c_str(), INT8_MIN, INT8_MAX, param))
                return false;
            r.enchantments[e] = uint16_t((uint8_t(param) << 8) | uint8_t(type));
        }
        return true;
    }
};

} // namespace

bool import_json(const std::string& text, MAGICDEF_TYPE& table, JsonRefusal& refusal) {
    table.destroy();
    std::size_t taken = 0;
    TreeBuilder builder(text, taken);
    const CountingIterator first(text.data(), &taken);
    const CountingIterator last(text.data() + text.size(), &taken);
    if (!nlohmann::json::sax_parse(first, last, &builder) || !builder.have_root) {
        refusal = builder.refusal;
        if (refusal.message.empty()) refusal.message = "malformed JSON";
        return false;
    }
    Reader reader(refusal);
    if (!reader.table(builder.root, table)) {
        table.destroy();
        return false;
    }
    return true;
}
