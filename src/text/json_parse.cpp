#include "text/json_parse.hpp"

#include <vector>

namespace qf::text {
namespace {

using json = nlohmann::json;

// Builds the tree from the parser's events, like the library's own builder, but counts the depth
// (stopping the parse past the limit) and moves each string and key into place.
class Builder final : public nlohmann::json_sax<json> {
 public:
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
    stack_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  std::vector<json*> stack_;
  json* slot_ = nullptr;
  std::string top_key_;
};

}  // namespace

std::expected<json, JsonFault> parse_json(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::unexpected(JsonFault{});
  Builder builder;
  if (!json::sax_parse(text.begin(), text.end(), &builder)) return std::unexpected(std::move(builder.fault));
  return std::move(builder.root);
}

std::string too_deep_reason() { return "nested deeper than " + std::to_string(max_json_depth) + " levels"; }

}  // namespace qf::text
