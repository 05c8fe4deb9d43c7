#pragma once
#include "config/app_config.hpp"
#include "platform/updater.hpp"

// The product's update policy handed to the updater: the configuration's manifest address and public key,
// this build's platform name, the running version, what a request says about the program, and the
// time-outs. Test builds alone add the extra CA of the fake update server and shorter time-outs.
namespace qf::config {

// "linux-x86_64", "linux-aarch64", ...: the manifest's platform key and the trusted comment's "platform:".
std::string_view update_platform();

platform::UpdaterSettings updater_settings(const AppConfig& config);

}  // namespace qf::config
