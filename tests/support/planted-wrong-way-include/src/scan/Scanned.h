#pragma once

#include "catalogue/Planted.h"
