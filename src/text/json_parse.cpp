#include "text/json_parse.hpp"

#include <string>
#include <vector>

namespace qf::text {
namespace {

using json = nlohmann::json;

// Builds the tree from the parser's events, like the library's own builder, but counts the depth
// (stopping the parse past the limit) and moves each string and key into place.
class Builder final : public nlohmann::json_sax<json> {
 public:
  explicit Builder(RepeatedMembers* repeated = nullptr) : repeated_(repeated) {}
  json root;
  JsonFault fault;

  bool null() override { return put(json(nullptr)); }
  bool boolean(bool value) override { return put(json(value)); }
  bool number_integer(number_integer_t value) override { return put(json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return put(json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return put(json(value)); }
  bool string(string_t& value) override { return put(json(std::move(value))); }
  bool binary(binary_t& value) override { return put(json::binary(std::move(value))); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool key(string_t& value) override {
    if (stack_.size() == 1) top_key_ = value;
    if (repeated_) {
      last_key_ = value;
      if (stack_.back()->contains(value)) note_repeat(value);
    }
    slot_ = &(*stack_.back())[std::move(value)];
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    fault = {JsonFault::Kind::invalid, {}};
    return false;
  }

 private:
  // Places a value where the parser is: the root, the slot of the last key, or the end of an array.
  json* place(json&& value) {
    if (stack_.empty()) {
      root = std::move(value);
      return &root;
    }
    json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }
  bool put(json&& value) {
    place(std::move(value));
    return true;
  }
  bool open(json&& container) {
    if (stack_.size() >= max_json_depth) {
      fault = {JsonFault::Kind::too_deep, stack_.empty() || !stack_.front()->is_object() ? std::string() : top_key_};
      return false;
    }
    if (repeated_) {
      std::string pointer;
      if (!stack_.empty()) {
        const json& parent = *stack_.back();
        pointer = member_pointer(pointers_.back(), parent.is_array() ? std::to_string(parent.size()) : last_key_);
      }
      pointers_.push_back(std::move(pointer));
    }
    stack_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    if (repeated_) pointers_.pop_back();
    return true;
  }
  // The object being built names `key` again: its earlier value (and any repeat noted inside it) is replaced.
  void note_repeat(const std::string& key) {
    const std::string& here = pointers_.back();
    const std::string replaced = member_pointer(here, key);
    std::erase_if(*repeated_, [&](const std::string& p) {
      return p.starts_with(replaced) && (p.size() == replaced.size() || p[replaced.size()] == '/');
    });
    repeated_->insert(here);
  }

  std::vector<json*> stack_;
  json* slot_ = nullptr;
  std::string top_key_;
  RepeatedMembers* repeated_;
  std::vector<std::string> pointers_;  // the pointer of each open container, when repeats are noted
  std::string last_key_;
};

std::expected<json, JsonFault> parse_with(std::string_view text, RepeatedMembers* repeated) {
  if (text.find('\0') != std::string_view::npos) return std::unexpected(JsonFault{});
  Builder builder(repeated);
  if (!json::sax_parse(text.begin(), text.end(), &builder)) return std::unexpected(std::move(builder.fault));
  return std::move(builder.root);
}

}  // namespace

std::expected<json, JsonFault> parse_json(std::string_view text) { return parse_with(text, nullptr); }

std::expected<json, JsonFault> parse_json(std::string_view text, RepeatedMembers& repeated) {
  repeated.clear();
  return parse_with(text, &repeated);
}

std::string member_pointer(std::string_view parent, std::string_view key) {
  std::string pointer(parent);
  pointer += '/';
  for (char c : key) {
    if (c == '~') pointer += "~0";
    else if (c == '/') pointer += "~1";
    else pointer += c;
  }
  return pointer;
}

std::string too_deep_reason() { return "nested deeper than " + std::to_string(max_json_depth) + " levels"; }

}  // namespace qf::text
