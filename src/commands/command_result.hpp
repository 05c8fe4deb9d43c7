#pragma once
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace qf::commands {

// What a file or shell command answers: a JSON value for the page (records keep their key
// order), or the one plain message string the page shows.
using CommandValue = nlohmann::ordered_json;
using CommandResult = std::expected<CommandValue, std::string>;

}  // namespace qf::commands
