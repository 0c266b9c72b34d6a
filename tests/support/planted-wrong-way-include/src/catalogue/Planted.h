#pragma once

// A catalogue header that reaches up into the scan: the include check must refuse it.
#include "platform/NumberFormat.h"
#include "scan/Scanned.h"
