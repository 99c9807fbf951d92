// SPDX-License-Identifier: Apache-2.0
#pragma once
// Tells systemd (a unit of Type=notify) that the service is up: called once the first values
// file is in place. Does nothing when the service was not started by systemd.
namespace ver2::monitor {

void notifyReady();

}  // namespace ver2::monitor
