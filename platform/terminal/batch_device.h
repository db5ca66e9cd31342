// The terminal edition's device without a screen (scoreclean --list, --yes).
#pragma once

#include "platform/common/screenless_device.h"
#include "platform/terminal/real_device.h"

using batch_device = screenless_device<real_device>;
