// The Windows edition's device without a screen (scoreclean --list, --yes).
#pragma once

#include "platform/common/screenless_device.h"
#include "platform/windows/console_device.h"

using console_batch_device = screenless_device<console_device>;
