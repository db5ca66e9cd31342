// The terminal edition's device without a screen (scoreclean --list, --yes).
#pragma once

#include "platform/real_device.h"
#include "platform/screenless_device.h"

using batch_device = screenless_device<real_device>;
